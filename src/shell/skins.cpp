#include "shell/skins.h"

#include <QApplication>
#include <QColor>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>
#include <QWidget>
#include <array>

namespace fgx01 {

namespace {

struct SkinColours {
  QColor window;
  QColor windowText;
  QColor base;
  QColor text;
  QColor button;
  QColor highlight;
  QColor highlightedText;
  QColor frame;    // group-box borders
  QColor title;    // group-box titles
  QColor menuBar;  // the menu bar's background
  QColor link;     // web addresses
};

// The Sine button keeps its red caption under every skin, so each button colour is either very
// dark or very light: red needs a contrast of at least 3:1 against it.
const std::array<SkinColours, 7> kSkins{{
    // 1: Dark gray
    {"#3c3f41", "#dcdcdc", "#2b2b2b", "#e6e6e6", "#262729", "#5d87b5", "#ffffff", "#6a6d70",
     "#c8c8c8", "#2e3032", "#8ab4f8"},
    // 2: Dark brown
    {"#4a3527", "#f0e2d2", "#2f2119", "#f4e8dc", "#241811", "#a8743f", "#ffffff", "#8a6648",
     "#e8c39e", "#33241a", "#f0b878"},
    // 3: Deep blue
    {"#1d3163", "#e4eaff", "#101c3c", "#eef2ff", "#0e1832", "#3f7ddb", "#ffffff", "#4a68a8",
     "#a9c4ff", "#142448", "#9cc3ff"},
    // 4: Light gray
    {"#cfcfcf", "#1c1c1c", "#f5f5f5", "#141414", "#f0f0f0", "#4f6f96", "#ffffff", "#8c8c8c",
     "#303030", "#bdbdbd", "#0b4a9e"},
    // 5: Gray white
    {"#f4f4f2", "#202020", "#ffffff", "#1a1a1a", "#fbfbfa", "#7a8791", "#ffffff", "#b4b4b0",
     "#4c4c4c", "#e4e4e0", "#1f5fae"},
    // 6: Gray blue
    {"#8ea3ba", "#0f1a26", "#edf2f7", "#0f1a26", "#eef3f8", "#2f5680", "#ffffff", "#56708d",
     "#10243b", "#7890aa", "#0c3b78"},
    // 7: Neutral
    {"#dcd6c8", "#2a261f", "#fbf9f3", "#2a261f", "#f6f2e8", "#8c7b58", "#ffffff", "#a69c86",
     "#4a4232", "#cbc3b1", "#5a4a1c"},
}};

QPalette paletteOf(const SkinColours& c) {
  QPalette palette(c.windowText, c.button, c.button.lighter(130), c.button.darker(160),
                   c.button.darker(120), c.text, Qt::white, c.base, c.window);
  palette.setColor(QPalette::ButtonText, c.windowText);
  palette.setColor(QPalette::AlternateBase, c.base.darker(105));
  palette.setColor(QPalette::ToolTipBase, c.base);
  palette.setColor(QPalette::ToolTipText, c.text);
  palette.setColor(QPalette::PlaceholderText, c.frame);
  palette.setColor(QPalette::Highlight, c.highlight);
  palette.setColor(QPalette::HighlightedText, c.highlightedText);
  palette.setColor(QPalette::Link, c.link);
  palette.setColor(QPalette::LinkVisited, c.link);
  // Disabled text sits halfway between its colour and the background, readable but clearly off.
  const auto halfway = [](const QColor& a, const QColor& b) {
    return QColor((a.red() + b.red()) / 2, (a.green() + b.green()) / 2, (a.blue() + b.blue()) / 2);
  };
  palette.setColor(QPalette::Disabled, QPalette::WindowText, halfway(c.windowText, c.window));
  palette.setColor(QPalette::Disabled, QPalette::ButtonText, halfway(c.windowText, c.button));
  palette.setColor(QPalette::Disabled, QPalette::Text, halfway(c.text, c.base));
  return palette;
}

// Group boxes, the menu bar and a frame in the skin's accent around pressed buttons, which Fusion
// alone shades too little on the very dark and very light faces. The front panel's own style
// sheets (the readout frame, the entry boxes, the red Sine caption) take precedence over these
// rules and stay as they are; a pressed button keeps its face colour, so its caption stays legible.
// A button with the focus gets a dashed frame in the text colour, pressed or not; "No Skin" leaves
// the focus to the platform style's own focus rectangle.
QString styleSheetOf(const SkinColours& c) {
  return QStringLiteral(
             "QGroupBox { border: 1px solid %1; border-radius: 4px; margin-top: 7px; }"
             "QGroupBox::title { subcontrol-origin: margin; left: 8px; padding: 0 3px; "
             "color: %2; }"
             "QMenuBar { background: %3; color: %4; }"
             "QMenuBar::item:selected { background: %5; color: %6; }"
             "QToolButton:checked, QPushButton:checked { background: %7; "
             "border: 2px solid %5; border-radius: 3px; }"
             "QToolButton:focus, QPushButton:focus { background: %7; "
             "border: 2px dashed %4; border-radius: 3px; }")
      .arg(c.frame.name(), c.title.name(), c.menuBar.name(), c.windowText.name(),
           c.highlight.name(), c.highlightedText.name(), c.button.name());
}

const QString& platformStyleName() {
  static const QString name = QApplication::style()->name();
  return name;
}

void setStyleNamed(const QString& name) {
  if (QStyle* style = QStyleFactory::create(name)) QApplication::setStyle(style);
}

// A widget with a style sheet of its own keeps the sheet style it was polished with, which still
// draws with the style that was current then: a released button under "No Skin" would keep the
// previous skin's face. Setting its sheet again makes it draw with the style now current.
void repolishWidgetSheets() {
  for (QWidget* widget : QApplication::allWidgets()) {
    const QString sheet = widget->styleSheet();
    if (sheet.isEmpty()) continue;
    widget->setStyleSheet(QString());
    widget->setStyleSheet(sheet);
  }
}

}  // namespace

void applySkinLook(int skinNumber) {
  if (skinNumber < kFirstSkin || skinNumber > kPlainSkin) return;
  const QString& plainStyle = platformStyleName();
  // Removing the sheet first gives the new style to the application directly rather than to the
  // wrapper a sheet puts around it.
  qApp->setStyleSheet(QString());
  if (skinNumber == kPlainSkin) {
    setStyleNamed(plainStyle);
    QApplication::setPalette(QPalette());
    repolishWidgetSheets();
    return;
  }
  const SkinColours& colours = kSkins[static_cast<std::size_t>(skinNumber - kFirstSkin)];
  setStyleNamed(QStringLiteral("Fusion"));
  QApplication::setPalette(paletteOf(colours));
  qApp->setStyleSheet(styleSheetOf(colours));
  repolishWidgetSheets();
}

}  // namespace fgx01
