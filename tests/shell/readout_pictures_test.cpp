// The readouts as the panel paints them at 1x, against the pictures they gave before they learnt
// to draw at a display's pixel ratio: at 1x not one pixel may change.

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

#include "front_panel_fixture.h"

namespace fgx01 {

namespace {

struct ReadoutStep {
  const char* name;
  std::function<void(const PanelControls&)> act;
};

class ReadoutPicturesTest : public FrontPanelTest {
 protected:
  // Each readout with its file name part.
  std::vector<std::pair<const char*, ImageWidget*>> readouts() const {
    return {{"frequency", controls.Image5},
            {"amplitude", controls.Image8},
            {"rms", controls.Image2},
            {"offset", controls.Image7}};
  }

  // Texts painted over longer and shorter ones: start, Sine with the offset at the top, the
  // sweep text, then back to Sine in the 1 MHz range with a negative offset.
  std::vector<ReadoutStep> steps() {
    return {{"start", [](const PanelControls&) {}},
            {"sine",
             [this](const PanelControls& w) {
               click(w.GrSpeedButton11);
               w.TrackBar7->setValue(38);
               w.TrackBar6->setValue(0);
             }},
            {"sweep", [this](const PanelControls& w) { click(w.GrSpeedButton14); }},
            {"one-megahertz", [this](const PanelControls& w) {
               click(w.GrSpeedButton11);
               click(w.GrSpeedButton3);
               w.TrackBar6->setValue(100);
             }}};
  }
};

QString fixturePath(const QString& file) {
  return QStringLiteral(FGX01_PICTURES "/") + file;
}

TEST_F(ReadoutPicturesTest, AtOneXEachReadoutEqualsItsStoredPicturePixelForPixel) {
  start();
  if (controls.Image5->devicePixelRatioF() != 1) GTEST_SKIP() << "a display scale other than 1";
  runStartupTicks();
  for (const ReadoutStep& step : steps()) {
    step.act(controls);
    for (const auto& [part, image] : readouts()) {
      const QString file = QStringLiteral("readout-%1-%2.png").arg(step.name, part);
      SCOPED_TRACE(file.toStdString());
      const QImage& drawn = image->surface();
      const QImage stored(fixturePath(file));
      ASSERT_FALSE(stored.isNull()) << "missing";
      ASSERT_EQ(drawn.size(), stored.size());
      for (int y = 0; y < stored.height(); ++y) {
        for (int x = 0; x < stored.width(); ++x) {
          ASSERT_EQ(drawn.pixel(x, y), stored.pixel(x, y)) << "at " << x << ", " << y;
        }
      }
    }
  }
}

// The ink of a readout: the logical rectangle of its pixels not in the background colour.
QRectF inkOf(const QImage& surface, QRgb background) {
  QRect ink;
  for (int y = 0; y < surface.height(); ++y) {
    for (int x = 0; x < surface.width(); ++x) {
      if (surface.pixel(x, y) != background) ink |= QRect(x, y, 1, 1);
    }
  }
  const qreal r = surface.devicePixelRatio();
  return {ink.x() / r, ink.y() / r, ink.width() / r, ink.height() / r};
}

// A picture drawn at 1x and made larger, as the display would show one: each pixel a block.
QImage enlarged(const QImage& oneX, QSize size, qreal devicePixelRatio) {
  QImage large(size, QImage::Format_RGB32);
  for (int y = 0; y < size.height(); ++y) {
    for (int x = 0; x < size.width(); ++x) {
      large.setPixel(
          x, y,
          oneX.pixel(std::min(oneX.width() - 1, static_cast<int>(x / devicePixelRatio)),
                     std::min(oneX.height() - 1, static_cast<int>(y / devicePixelRatio))));
    }
  }
  return large;
}

int differingPixels(const QImage& a, const QImage& b) {
  int differing = 0;
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) differing += a.pixel(x, y) != b.pixel(x, y);
  }
  return differing;
}

// CTest runs this at display scales 1.5 and 2 too: there the readouts have the display's pixels,
// with the text where it is at 1x and finer than the 1x picture made larger.
TEST_F(ReadoutPicturesTest, EachReadoutIsDrawnAtTheDisplaysPixelRatio) {
  start();
  runStartupTicks();
  const qreal r = window->devicePixelRatioF();
  for (const ReadoutStep& step : steps()) step.act(controls);
  for (const auto& [part, image] : readouts()) {
    SCOPED_TRACE(part);
    const QImage& drawn = image->surface();
    EXPECT_EQ(drawn.devicePixelRatio(), r);
    ASSERT_EQ(drawn.size(), QSize(static_cast<int>(std::ceil(image->width() * r)),
                                  static_cast<int>(std::ceil(image->height() * r))));
    const QImage oneX(fixturePath(QStringLiteral("readout-one-megahertz-%1.png").arg(part)));
    ASSERT_FALSE(oneX.isNull());
    const QRgb background = qRgb(227, 227, 236);
    const QRectF ink = inkOf(drawn, background);
    const QRectF inkAtOneX = inkOf(oneX, background);
    EXPECT_NEAR(ink.left(), inkAtOneX.left(), 1.5);
    EXPECT_NEAR(ink.top(), inkAtOneX.top(), 1.5);
    EXPECT_NEAR(ink.right(), inkAtOneX.right(), 2);
    EXPECT_NEAR(ink.bottom(), inkAtOneX.bottom(), 2);
    if (r == 1) continue;
    EXPECT_GT(differingPixels(drawn, enlarged(oneX, drawn.size(), r)), drawn.width())
        << "the 1x picture made larger";
    if (r != 2) continue;
    int mixed = 0;
    for (int y = 0; y + 1 < drawn.height(); y += 2) {
      for (int x = 0; x + 1 < drawn.width(); x += 2) {
        const QRgb corner = drawn.pixel(x, y);
        mixed += drawn.pixel(x + 1, y) != corner || drawn.pixel(x, y + 1) != corner ||
                 drawn.pixel(x + 1, y + 1) != corner;
      }
    }
    EXPECT_GT(mixed, 10) << "blocks of one colour, as a 1x picture made larger has";
  }
}

// Opaque text covers the text before it as far as it reaches, at every ratio: painted over a
// shorter one it leaves what a fresh readout shows, over a longer one the rest of it.
TEST_F(ReadoutPicturesTest, TextCoversTheOldTextAsFarAsItReachesAtTheDisplaysRatio) {
  start();
  QFont font = QGuiApplication::font();
  font.setPointSize(18);
  const QColor navy(0, 0, 128);
  const QColor background(227, 227, 236);
  const auto readout = [&](std::initializer_list<const char*> texts) {
    auto widget = std::make_unique<ImageWidget>(QSize(157, 37), window->centralWidget());
    widget->fill(background);
    widget->setTextStyle(font, navy, background);
    for (const char* text : texts) widget->paintText({10, 5}, QString::fromLatin1(text));
    return widget;
  };
  const auto covered = readout({"SWEEP Sine", "1000.00 Hz       "});
  const auto fresh = readout({"1000.00 Hz       "});
  EXPECT_EQ(covered->surface(), fresh->surface());
  const auto partly = readout({"1000.00 kHz", "5.00"});
  const auto shortOnly = readout({"5.00"});
  EXPECT_NE(partly->surface(), shortOnly->surface());
}

// Drawn into a picture of another ratio (a screen with another scale, a screenshot at 3x) and
// back on the display, a readout shows again what it showed, drawn from the texts painted on it.
TEST_F(ReadoutPicturesTest, AReadoutDrawnAtAnotherRatioComesBackTheSame) {
  start();
  runStartupTicks();
  for (const ReadoutStep& step : steps()) step.act(controls);
  for (const auto& [part, image] : readouts()) {
    SCOPED_TRACE(part);
    const QImage before = image->surface().copy();
    QPixmap large(image->size() * 3);
    large.setDevicePixelRatio(3);
    image->render(&large);
    EXPECT_EQ(image->surface().devicePixelRatio(), 3.0);
    image->repaint();
    EXPECT_EQ(image->surface(), before);
  }
  const QImage preview = controls.Image6->surface().copy();
  QPixmap large(controls.Image6->size() * 3);
  large.setDevicePixelRatio(3);
  controls.Image6->render(&large);
  EXPECT_EQ(controls.Image6->surface().size(), QSize(480, 384));
  controls.Image6->repaint();
  EXPECT_EQ(controls.Image6->surface(), preview);
}

}  // namespace

}  // namespace fgx01
