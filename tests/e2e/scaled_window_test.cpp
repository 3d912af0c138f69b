// The real program on an X screen scaled by 2, as on a high-resolution monitor: the window and its
// text are twice the size, and the file's last line still stands at the top.

#include <string>

#include <gtest/gtest.h>

#include "tests/e2e/zeilwacht_fixture.h"

namespace e2e {
namespace {

constexpr int Scale = 2;

class ScaledWindowTest : public ZeilwachtTest {
 protected:
  // Room for the doubled window.
  ScaledWindowTest() : ZeilwachtTest("2560x1600x24") {}
};

TEST_F(ScaledWindowTest, ShowsTheLastLineAtTheTopAtTwiceTheSize) {
  std::string content;
  for (int i = 1; i <= 60; ++i) {
    content += "12:00:" + std::to_string(10 + i % 50) + " INFO Prüfung " + std::to_string(i) +
               " für Größe und Übergänge bestanden\n";
  }
  writeFile("app.log", content);
  ASSERT_NO_FATAL_FAILURE(startProgram({"app.log"}, {{"QT_SCALE_FACTOR", std::to_string(Scale)}}));
  waitForCaption(std::string("Zeilwacht V1\\.5 -> app\\.log") + ReadCaptionTime);

  const XwdImage shown = settledScreenshot();
  ASSERT_EQ(shown.width(), 794 * Scale);
  ASSERT_EQ(shown.height(), 506 * Scale);
  // Rectangles in the unscaled window's pixels.
  auto countIn = [&](int left, int top, int right, int bottom, auto&& counts) {
    int found = 0;
    for (int y = top * Scale; y < bottom * Scale; ++y) {
      for (int x = left * Scale; x < right * Scale; ++x) {
        found += counts(shown.pixel(x, y)) ? 1 : 0;
      }
    }
    return found;
  };
  const auto notNavy = [](const Rgb& colour) { return !(colour == Navy); };
  const auto white = [](const Rgb& colour) {
    return colour.red > 200 && colour.green > 200 && colour.blue > 200;
  };
  EXPECT_EQ(countIn(0, 0, 1, 481, notNavy), 0) << "the column left of the text area";
  EXPECT_EQ(countIn(0, 482, 650, 506, notNavy), 0) << "the strip below the text area";
  EXPECT_EQ(countIn(20, 22, 700, 460, notNavy), 0) << "the view below the last line";
  // A line of text at twice the size: white strokes across most of the first line's band.
  EXPECT_GT(countIn(3, 3, 700, 20, white), 200) << "the last line isn't at the top, or not white";
  EXPECT_GT(countIn(300, 3, 700, 20, white), 50) << "the last line isn't drawn at twice the width";
}

}  // namespace
}  // namespace e2e
