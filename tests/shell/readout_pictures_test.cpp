// The readouts as the panel paints them at 1x, against the pictures they gave before they learnt
// to draw at a display's pixel ratio: at 1x not one pixel may change.

#include <QImage>
#include <functional>

#include "front_panel_fixture.h"

namespace fgx01 {

namespace {

struct ReadoutStep {
  const char* name;
  std::function<void(TForm1&)> act;
};

class ReadoutPicturesTest : public FrontPanelTest {
 protected:
  // Each readout with its file name part.
  std::vector<std::pair<const char*, ImageWidget*>> readouts() const {
    return {{"frequency", window->Image5},
            {"amplitude", window->Image8},
            {"rms", window->Image2},
            {"offset", window->Image7}};
  }

  // Texts painted over longer and shorter ones: start, Sine with the offset at the top, the
  // sweep text, then back to Sine in the 1 MHz range with a negative offset.
  std::vector<ReadoutStep> steps() {
    return {{"start", [](TForm1&) {}},
            {"sine",
             [this](TForm1& w) {
               click(w.GrSpeedButton11);
               w.TrackBar7->setValue(38);
               w.TrackBar6->setValue(0);
             }},
            {"sweep", [this](TForm1& w) { click(w.GrSpeedButton14); }},
            {"one-megahertz", [this](TForm1& w) {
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
  if (window->Image5->devicePixelRatioF() != 1) GTEST_SKIP() << "a display scale other than 1";
  runStartupTicks();
  for (const ReadoutStep& step : steps()) {
    step.act(*window);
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

}  // namespace

}  // namespace fgx01
