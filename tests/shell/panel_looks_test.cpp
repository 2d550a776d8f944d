// How the main window and the windows it opens sit on the screen and fit their text. CTest runs
// these at display scales 1, 1.5 and 2 (QT_SCALE_FACTOR), where the offscreen screen has 800,
// 533 and 400 logical pixels a side.

#include <QApplication>
#include <QGroupBox>
#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionGroupBox>

#include "front_panel_fixture.h"
#include "shell/skins.h"
#include "windows/tform900.h"

namespace fgx01 {

namespace {

// What a caption needs beside its text on each side: a button's bevel and padding; a label
// draws no frame.
constexpr int kButtonMargin = 4;
constexpr int kLabelMargin = 0;

QRect availableArea() {
  return QGuiApplication::primaryScreen()->availableGeometry();
}

// The widths a text takes: its advance and the ink of its glyphs, whichever is wider.
int textWidth(const QWidget& widget, const QString& text) {
  const QFontMetrics metrics = widget.fontMetrics();
  return std::max(metrics.horizontalAdvance(text), metrics.boundingRect(text).width());
}

struct Caption {
  QWidget* widget;
  QString text;
  int margin;
};

// Every caption shown on the panel: labels, the range, waveform and sweep buttons.
std::vector<Caption> shownCaptions(QWidget* client) {
  std::vector<Caption> captions;
  for (QLabel* label : client->findChildren<QLabel*>()) {
    if (label->isVisible() && !label->text().isEmpty()) {
      captions.push_back({label, label->text(), kLabelMargin});
    }
  }
  for (QAbstractButton* button : client->findChildren<QAbstractButton*>()) {
    if (!button->isVisible() || qobject_cast<QRadioButton*>(button) != nullptr) continue;
    captions.push_back({button, button->text(), kButtonMargin});
  }
  return captions;
}

QGroupBox* groupBoxAround(QWidget* widget) {
  for (QWidget* parent = widget->parentWidget(); parent != nullptr;
       parent = parent->parentWidget()) {
    if (auto* box = qobject_cast<QGroupBox*>(parent)) return box;
  }
  return nullptr;
}

// The group box's frame line and title as its style draws them, in the box's coordinates.
struct GroupBoxParts {
  QRect frame;
  QRect title;
};

GroupBoxParts partsOf(QGroupBox* box) {
  QStyleOptionGroupBox option;
  option.initFrom(box);
  option.text = box->title();
  option.lineWidth = 1;
  option.midLineWidth = 0;
  option.textAlignment = box->alignment();
  option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
  QStyle* style = box->style();
  return {style->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxFrame, box),
          style->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, box)};
}

// The font of a desktop set to twice the usual text size, for the run of one test.
class DoubledApplicationFont {
 public:
  DoubledApplicationFont() : saved_(QApplication::font()) {
    QFont doubled = saved_;
    doubled.setPointSizeF(saved_.pointSizeF() * 2);
    QApplication::setFont(doubled);
  }
  ~DoubledApplicationFont() { QApplication::setFont(saved_); }
  DoubledApplicationFont(const DoubledApplicationFont&) = delete;
  DoubledApplicationFont& operator=(const DoubledApplicationFont&) = delete;

 private:
  QFont saved_;
};

class PanelLooksTest : public FrontPanelTest {
 protected:
  void TearDown() override {
    FrontPanelTest::TearDown();
    applySkinLook(kPlainSkin);
  }

  void writeIni(const QByteArray& text) {
    ASSERT_TRUE(QDir().mkpath(folders.settings));
    QFile ini(folders.settings + "/FGX01.ini");
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write(text);
  }

  // Each caption shown, under every skin, at start and with the sweep panel open.
  void expectEveryCaptionFits() {
    for (bool sweeping : {false, true}) {
      if (sweeping) click(controls.GrSpeedButton14);
      ASSERT_EQ(controls.Panel7->isVisible(), sweeping);
      for (int skin = 1; skin <= kPlainSkin; ++skin) {
        window->applySkin(skin);
        QCoreApplication::processEvents();
        for (const Caption& caption : shownCaptions(window->centralWidget())) {
          SCOPED_TRACE(testing::Message() << "skin " << skin << ", \"" << caption.text.toStdString()
                                          << "\"" << (sweeping ? ", sweeping" : ""));
          const QRect room = caption.widget->contentsRect();
          EXPECT_LE(textWidth(*caption.widget, caption.text) + 2 * caption.margin, room.width());
          EXPECT_LE(caption.widget->fontMetrics().height(), room.height());
        }
      }
    }
  }
};

TEST_F(PanelLooksTest, EveryCaptionFitsItsControlUnderEverySkin) {
  start();
  runStartupTicks();
  expectEveryCaptionFits();
}

// The panel's controls have fixed sizes in pixels: a desktop with large text must not push the
// captions past them.
TEST_F(PanelLooksTest, EveryCaptionFitsItsControlWithTheDesktopTextTwiceAsLarge) {
  const DoubledApplicationFont doubled;
  start();
  runStartupTicks();
  expectEveryCaptionFits();
}

TEST_F(PanelLooksTest, LabelsKeepClearOfTheFrameAndTitleOfTheirGroupUnderEverySkin) {
  start();
  runStartupTicks();
  click(controls.GrSpeedButton14);
  for (int skin = 1; skin <= kPlainSkin; ++skin) {
    window->applySkin(skin);
    QCoreApplication::processEvents();
    int checked = 0;
    for (QLabel* label : window->centralWidget()->findChildren<QLabel*>()) {
      QGroupBox* box = groupBoxAround(label);
      if (box == nullptr || !label->isVisible()) continue;
      const GroupBoxParts parts = partsOf(box);
      // The frame's line is up to two pixels wide in the styles in use.
      const QRect inside = parts.frame.adjusted(2, 2, -2, -2);
      const QRect at(label->mapTo(box, QPoint(0, 0)), label->size());
      SCOPED_TRACE(testing::Message() << "skin " << skin << ", \"" << label->text().toStdString()
                                      << "\" in " << box->title().toStdString());
      EXPECT_TRUE(inside.contains(at));
      EXPECT_FALSE(at.intersects(parts.title));
      ++checked;
    }
    EXPECT_GE(checked, 5 + 3 + 6) << "volt marks, readout captions and sweep captions";
  }
}

TEST_F(PanelLooksTest, TheFirstWindowEndsAMarginBelowAndBesideItsControls) {
  start();
  QWidget* client = window->centralWidget();
  const QRect controls = client->childrenRect();
  const int leftMargin = controls.left();
  const int topMargin = controls.top();
  EXPECT_EQ(client->height() - 1 - controls.bottom(), topMargin) << "no empty band below";
  if (availableArea().width() >= window->sizeHint().width()) {
    EXPECT_EQ(client->width() - 1 - controls.right(), leftMargin) << "none at the right";
  } else {
    EXPECT_EQ(window->width(), std::max(availableArea().width(), window->minimumSizeHint().width()))
        << "a screen narrower than the panel shows as much of it as it can, never less than its "
           "controls";
  }
}

// A stored size is shown as stored as far as the screen holds it, but never smaller than the
// panel's controls with the menu bar: at scale 2 the screen is smaller than they are.
TEST_F(PanelLooksTest, AStoredSizeIsShownWithinTheScreenButNeverBelowTheContent) {
  start();
  const QSize content = window->minimumSizeHint();
  window->close();
  window.reset();
  const QRect area = availableArea();
  for (const QSize size : {QSize(300, 200), content - QSize(1, 1), content + QSize(10, 8)}) {
    writeIni(QStringLiteral("[ScopeMainForm]\nLeft=0\nTop=0\nWidth=%1\nHeight=%2\n")
                 .arg(size.width())
                 .arg(size.height())
                 .toLatin1());
    start();
    SCOPED_TRACE(testing::Message() << size.width() << " x " << size.height());
    const QSize expected(std::max(content.width(), std::min(size.width(), area.width())),
                         std::max(content.height(), std::min(size.height(), area.height())));
    EXPECT_EQ(window->size(), expected);
    window->close();
    window.reset();
  }
}

// Fine Tune and Wave Sequence open at fixed places; moved anywhere, or on a screen smaller than
// those places assume, they still open whole on the main window's screen.
TEST_F(PanelLooksTest, FineTuneAndWaveSequenceOpenWholeOnTheScreen) {
  start();
  runStartupTicks();
  const QRect area = availableArea();
  struct Opened {
    QWidget* window;
    QAction* item;
  };
  for (const Opened& opened : {Opened{&window->fineTune(), controls.FineTune},
                               Opened{&window->waveSequence(), controls.WaveSequence2}}) {
    for (const QPoint corner :
         {opened.window->pos(), area.bottomRight() - QPoint(40, 30), QPoint(-5000, 9000)}) {
      opened.window->hide();
      opened.window->move(corner);
      opened.item->trigger();
      ASSERT_TRUE(QTest::qWaitForWindowExposed(opened.window));
      SCOPED_TRACE(testing::Message() << opened.window->windowTitle().toStdString() << " at "
                                      << corner.x() << ", " << corner.y());
      const QRect frame = opened.window->frameGeometry();
      if (frame.width() <= area.width() && frame.height() <= area.height()) {
        EXPECT_TRUE(area.contains(frame));
      } else {
        EXPECT_TRUE(area.contains(frame.topLeft())) << "larger than the screen: its corner on it";
        EXPECT_TRUE(frame.right() <= area.right() || frame.left() == area.left());
        EXPECT_TRUE(frame.bottom() <= area.bottom() || frame.top() == area.top());
      }
    }
    opened.window->hide();
  }
}

}  // namespace

}  // namespace fgx01
