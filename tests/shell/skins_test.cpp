/*
 * Checks what applySkinLook does to the application's style, palette and style sheet, and how the
 * main window's controls are drawn under the skins. The SkinsTest cases read the look back from
 * QApplication, while the SkinnedFrontPanelTest cases build the window, grab controls as images
 * and judge their pixels. The look is shared by the whole process, so an environment sets and
 * records a known platform style before the first test, and both fixtures return to the plain skin
 * after each test.
 */
#include "shell/skins.h"

#include <QApplication>
#include <QImage>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>
#include <QToolButton>
#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <set>

#include "front_panel_fixture.h"
#include "keyboard_steps.h"

namespace fgx01 {

namespace {

// The look the application has before any skin: the offscreen platform's own style is Fusion,
// which skins 1..7 use too, so the tests give the application the Windows style first to see that
// "No Skin" brings back whatever the platform had.
struct PlatformLook {
  QString styleName;
  QPalette palette;
};

// Filled once by the environment below and then read by the tests as the look that "No Skin" must
// bring back.
PlatformLook& platformLook() {
  static PlatformLook look;
  return look;
}

class PlatformLookEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Windows")));
    // Read only after setStyle, because a change of style can change the application's palette as
    // well.
    platformLook() = {QApplication::style()->name(), QApplication::palette()};
  }
};

// The initializer registers the environment before main runs, and GoogleTest then owns it. Its
// SetUp needs a QApplication, which must exist by the time the tests are started.
[[maybe_unused]] const auto* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new PlatformLookEnvironment);

// An application style sheet wraps the style in a sheet style whose own name is empty; the style
// doing the drawing is then its child.
QString drawingStyleName() {
  QStyle* style = QApplication::style();
  if (!style->name().isEmpty()) return style->name();
  const auto* base = style->findChild<QStyle*>(QString(), Qt::FindDirectChildrenOnly);
  // Without a child style the name is empty, which fails the comparisons with a real style name.
  return base != nullptr ? base->name() : QString();
}

// Holds copies, so a snapshot stays as it was when another skin is applied.
struct Look {
  QString styleName;
  QPalette palette;
  QString styleSheet;
};

Look currentLook() {
  return {drawingStyleName(), QApplication::palette(), qApp->styleSheet()};
}

// Undoes the sRGB curve of each channel, then weights the channels by how bright they appear. The
// weights add up to 1, so black gives 0 and white 1; a channel at 0.5 counts as about 0.21.
double relativeLuminance(const QColor& colour) {
  const auto channel = [](double c) {
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) +
         0.0722 * channel(colour.blueF());
}

// The contrast ratio of two colours as the accessibility guidelines define it, 1 to 21.
double contrast(const QColor& a, const QColor& b) {
  // Dividing the lighter by the darker makes the order of the arguments irrelevant, and the 0.05
  // keeps the divisor above zero. White on black gives 1.05 / 0.05 = 21, two equal colours give 1,
  // and red on white gives 1.05 / 0.2626, about 4.
  const double la = relativeLuminance(a);
  const double lb = relativeLuminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

class SkinsTest : public ::testing::Test {
 protected:
  void TearDown() override { applySkinLook(kPlainSkin); }
};

TEST_F(SkinsTest, EachOwnSkinDrawsWithFusionInAWindowColourOfItsOwn) {
  // A set drops duplicates, so it reaches seven entries only if no two skins share a colour.
  std::set<QRgb> windowColours;
  for (int skin = 1; skin <= 7; ++skin) {
    applySkinLook(skin);
    SCOPED_TRACE(skin);
    EXPECT_EQ(drawingStyleName().toLower(), "fusion");
    EXPECT_FALSE(qApp->styleSheet().isEmpty());
    const QColor window = QApplication::palette().color(QPalette::Window);
    EXPECT_NE(window, platformLook().palette.color(QPalette::Window));
    windowColours.insert(window.rgb());
  }
  EXPECT_EQ(windowColours.size(), 7u) << "every skin has a window colour of its own";
}

TEST_F(SkinsTest, EachOwnSkinHasAStyleSheetOfItsOwn) {
  std::set<QString> sheets;
  for (int skin = 1; skin <= 7; ++skin) {
    applySkinLook(skin);
    sheets.insert(qApp->styleSheet());
  }
  EXPECT_EQ(sheets.size(), 7u);
}

TEST_F(SkinsTest, NoSkinRestoresThePlatformStyleThePaletteAndNoStyleSheet) {
  for (int skin = 1; skin <= 7; ++skin) {
    applySkinLook(skin);
    applySkinLook(kPlainSkin);
    SCOPED_TRACE(skin);
    EXPECT_EQ(drawingStyleName(), platformLook().styleName);
    // Makes sure the platform style is not Fusion; otherwise the comparison above could pass with
    // the skin's style still in place.
    EXPECT_EQ(drawingStyleName().toLower(), "windows");
    EXPECT_EQ(QApplication::palette(), platformLook().palette);
    EXPECT_TRUE(qApp->styleSheet().isEmpty());
  }
}

// 0 and 9 lie just outside the valid range. Starting from skin 2 and from the plain skin shows
// that an invalid number neither resets a skin nor sets one.
TEST_F(SkinsTest, NumbersOutsideOneToEightChangeNothing) {
  for (int before : {2, kPlainSkin}) {
    for (int outside : {0, 9, -1, 100}) {
      applySkinLook(before);
      const Look expected = currentLook();
      applySkinLook(outside);
      SCOPED_TRACE(testing::Message() << "skin " << before << ", then " << outside);
      const Look actual = currentLook();
      EXPECT_EQ(actual.styleName, expected.styleName);
      EXPECT_EQ(actual.palette, expected.palette);
      EXPECT_EQ(actual.styleSheet, expected.styleSheet);
    }
  }
}

TEST_F(SkinsTest, EverySkinKeepsTextAndTheRedSineCaptionLegible) {
  for (int skin = 1; skin <= 7; ++skin) {
    applySkinLook(skin);
    SCOPED_TRACE(skin);
    const QPalette palette = QApplication::palette();
    // 4.5 is the guidelines' minimum for normal text and 3 the one for large text. The plain skin
    // is not in the loop, as its colours come from the platform.
    EXPECT_GE(contrast(palette.color(QPalette::WindowText), palette.color(QPalette::Window)), 4.5);
    EXPECT_GE(contrast(palette.color(QPalette::ButtonText), palette.color(QPalette::Button)), 4.5);
    EXPECT_GE(contrast(palette.color(QPalette::Text), palette.color(QPalette::Base)), 4.5);
    EXPECT_GE(contrast(Qt::red, palette.color(QPalette::Button)), 3.0);
    EXPECT_GE(
        contrast(palette.color(QPalette::HighlightedText), palette.color(QPalette::Highlight)),
        3.0);
  }
}

// The pixels where two grabs of one widget differ clearly.
int clearlyDifferentPixels(const QImage& a, const QImage& b) {
  int distinct = 0;
  // The smaller size bounds both loops, so images of unequal size are not read past their edge.
  for (int y = 0; y < std::min(a.height(), b.height()); ++y) {
    for (int x = 0; x < std::min(a.width(), b.width()); ++x) {
      const QColor p = a.pixelColor(x, y);
      const QColor q = b.pixelColor(x, y);
      // The channel that changed most decides, so a shift in red alone is enough. A difference of
      // 40 does not count yet, 41 does.
      const int difference = std::max({std::abs(p.red() - q.red()), std::abs(p.green() - q.green()),
                                       std::abs(p.blue() - q.blue())});
      if (difference > 40) ++distinct;
    }
  }
  return distinct;
}

// Judges the drawn controls of a real window. The skin belongs to the application and outlives the
// window, so it is reset separately.
class SkinnedFrontPanelTest : public FrontPanelTest {
 protected:
  void TearDown() override {
    FrontPanelTest::TearDown();
    applySkinLook(kPlainSkin);
  }

  // The colour most pixels have: a button's face.
  static QColor commonestColour(const QImage& image) {
    std::map<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) ++counts[image.pixel(x, y)];
    }
    const auto commonest =
        std::max_element(counts.begin(), counts.end(),
                         [](const auto& a, const auto& b) { return a.second < b.second; });
    // An image without pixels leaves the map empty and gives an invalid colour. On a tie the
    // lowest colour value wins, as the map is sorted and max_element returns the first maximum.
    return commonest == counts.end() ? QColor() : QColor(commonest->first);
  }

  // A single matching pixel is enough, and the search stops there.
  static bool showsColour(const QImage& image, const std::function<bool(QColor)>& wanted) {
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) {
        if (wanted(image.pixelColor(x, y))) return true;
      }
    }
    return false;
  }
};

TEST_F(SkinnedFrontPanelTest, EverySkinKeepsTheRedSineCaptionAndTheBlackEntryBoxes) {
  start();
  // Ranges instead of exact values, since smoothed text edges blend with the background.
  const auto red = [](QColor c) { return c.red() > 180 && c.green() < 80 && c.blue() < 80; };
  const auto black = [](QColor c) { return c.red() < 10 && c.green() < 10 && c.blue() < 10; };
  for (int skin = 1; skin <= kPlainSkin; ++skin) {
    applySkinLook(skin);
    // Lets the events that follow a change of style be handled before the controls are grabbed.
    QCoreApplication::processEvents();
    SCOPED_TRACE(skin);
    EXPECT_TRUE(showsColour(controls.GrSpeedButton11->grab().toImage(), red));
    EXPECT_TRUE(showsColour(controls.Edit3->grab().toImage(), black));
  }
}

TEST_F(SkinnedFrontPanelTest, UnderEveryOwnSkinAPressedButtonStandsOutFromAReleasedOne) {
  start();
  QToolButton* button = controls.GrSpeedButton7;
  for (int skin = 1; skin <= 7; ++skin) {
    applySkinLook(skin);
    // Needed in each round, because the round before left the button checked.
    button->setChecked(false);
    QCoreApplication::processEvents();
    const QImage released = button->grab().toImage();
    button->setChecked(true);
    QCoreApplication::processEvents();
    const QImage pressed = button->grab().toImage();
    SCOPED_TRACE(skin);
    ASSERT_EQ(released.size(), pressed.size());
    int distinct = 0;
    for (int y = 0; y < released.height(); ++y) {
      for (int x = 0; x < released.width(); ++x) {
        const QColor a = released.pixelColor(x, y);
        const QColor b = pressed.pixelColor(x, y);
        const int difference =
            std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()),
                      std::abs(a.blue() - b.blue())});
        if (difference > 40) ++distinct;
      }
    }
    // A button of 40 by 20 pixels has 800, so at least 80 of them must change.
    EXPECT_GE(distinct, released.width() * released.height() / 10)
        << "at least a tenth of the button changes clearly when it is pressed";
  }
}

// The skin last chosen decides the look, whatever skins came before it: "No Skin" after others
// draws the released waveform buttons as "No Skin" chosen at start does.
TEST_F(SkinnedFrontPanelTest, NoSkinAfterOtherSkinsDrawsTheWaveformButtonsAsNoSkinAtStart) {
  ASSERT_TRUE(QDir().mkpath(folders.settings));
  QFile ini(folders.settings + "/FGX01.ini");
  ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
  // Has to be on disk before start-up; the check of skinNumber below confirms that the window took
  // 8 from it.
  ini.write("[Menu]\nSkin=8\n");
  ini.close();
  start();
  runStartupTicks();
  ASSERT_EQ(window->skinNumber(), kPlainSkin);
  const std::array<QToolButton*, 4> buttons = {controls.GrSpeedButton11, controls.GrSpeedButton12,
                                               controls.GrSpeedButton13, controls.GrSpeedButton14};
  const auto released = [&buttons] {
    std::vector<QImage> faces;
    QCoreApplication::processEvents();
    for (QToolButton* button : buttons) {
      // A checked button is drawn differently and would spoil the comparison of released faces.
      EXPECT_FALSE(button->isChecked());
      faces.push_back(button->grab().toImage());
    }
    return faces;
  };
  const std::vector<QImage> atStart = released();
  const QColor face = QApplication::palette().color(QPalette::Button);
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    // Ties the first set of images to the palette, so the later comparison cannot succeed on two
    // equally wrong drawings. Comparing names prints readable colours on failure.
    EXPECT_EQ(commonestColour(atStart[i]).name().toStdString(), face.name().toStdString())
        << buttons[i]->text().toStdString();
  }
  for (int before : {1, 2, 3}) {
    window->applySkin(before);
    QCoreApplication::processEvents();
    window->applySkin(kPlainSkin);
    const std::vector<QImage> after = released();
    for (std::size_t i = 0; i < buttons.size(); ++i) {
      SCOPED_TRACE(testing::Message() << "skin " << before << ", then 8: \""
                                      << buttons[i]->text().toStdString() << "\"");
      // Compares the images pixel for pixel, with no tolerance.
      EXPECT_TRUE(after[i] == atStart[i]);
    }
  }
}

// Outside sweep mode the sweep fields are disabled: their text dims in every skin, although
// their own look (silver on black) replaces the palette that would dim it.
TEST_F(SkinnedFrontPanelTest, DisabledSweepFieldsDimTheirTextUnderEverySkin) {
  start();
  runStartupTicks();
  // The brightest channel inside the box, away from the frame the style draws around it.
  const auto brightestText = [](QLineEdit* edit) {
    const QImage image = edit->grab().toImage();
    int brightest = 0;
    for (int y = 3; y < image.height() - 3; ++y) {
      for (int x = 3; x < image.width() - 3; ++x) {
        const QColor c = image.pixelColor(x, y);
        // Takes the weakest channel of each pixel and keeps the highest of these. Silver (192,
        // 192, 192) scores 192, whereas a pure red pixel scores 0, so coloured pixels do not pass
        // for bright text.
        brightest = std::max({brightest, std::min({c.red(), c.green(), c.blue()})});
      }
    }
    return brightest;
  };
  // The disabled state comes first, because the click switches sweep mode on and nothing here
  // switches it off again.
  for (bool sweeping : {false, true}) {
    if (sweeping) click(controls.GrSpeedButton14);
    for (int skin = 1; skin <= kPlainSkin; ++skin) {
      applySkinLook(skin);
      QCoreApplication::processEvents();
      for (QLineEdit* edit : {controls.Edit3, controls.Edit4, controls.Edit9}) {
        ASSERT_EQ(edit->isEnabled(), sweeping);
        SCOPED_TRACE(testing::Message() << "skin " << skin << ", " << edit->text().toStdString()
                                        << (sweeping ? ", enabled" : ", disabled"));
        const int brightest = brightestText(edit);
        if (sweeping) {
          EXPECT_GE(brightest, 170) << "silver text";
        } else {
          EXPECT_LE(brightest, 130) << "dimmed text";
          // The two limits enclose the dimmed text: silver at 192 would be too bright, and text
          // that vanished into the black would score near 0.
          EXPECT_GE(brightest, 70) << "still readable on black";
        }
      }
    }
  }
}

TEST_F(SkinnedFrontPanelTest, UnderEverySkinTheKeyboardFocusShowsOnButtonsAndReadouts) {
  start();
  // Keyboard focus is only given to a control in the active window.
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  for (int skin = 1; skin <= kPlainSkin; ++skin) {
    applySkinLook(skin);
    QCoreApplication::processEvents();
    // "1kHz" is pressed, "100Hz" is not; the amplitude readout is an image of its own.
    for (QWidget* control : std::initializer_list<QWidget*>{
             controls.GrSpeedButton6, controls.GrSpeedButton7, controls.Image8}) {
      SCOPED_TRACE(testing::Message()
                   << "skin " << skin << ", " << control->accessibleName().toStdString());
      ASSERT_TRUE(tabTo(control));
      const QImage focused = control->grab().toImage();
      // Tab moves the focus on, so the second image shows the same control under the same skin and
      // differs by the focus alone.
      pressKey(window.get(), Qt::Key_Tab);
      ASSERT_FALSE(control->hasFocus());
      const QImage unfocused = control->grab().toImage();
      ASSERT_EQ(focused.size(), unfocused.size());
      // A frame one pixel wide around a control of 20 by 10 pixels has 56 pixels, so 30 asks for
      // about half of it.
      EXPECT_GE(clearlyDifferentPixels(focused, unfocused), 30)
          << "the focus frame stands out from the unfocused control";
    }
  }
}

}  // namespace

}  // namespace fgx01
