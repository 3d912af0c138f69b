// The text area on the second of two screens whose logical DPI differ. A widget's font takes the
// DPI of the screen the widget is on, and a font given in points is as many pixels as that DPI
// makes it. The count's worker threads take copies of the font: if a copy fell back to the first
// screen's DPI, the workers would count another font than the one the first lines were counted
// and painted in.

#include <climits>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include <QApplication>
#include <QFont>
#include <QScreen>
#include <QTemporaryFile>
#include <QWidget>

#include <gtest/gtest.h>

#include "shell/text_area/display_line_counter.h"
#include "shell/text_area/wrap/word_wrap.h"
#include "text/log_text.h"

namespace {

// Lines of words of many lengths, a few of them wider than the width.
std::string wordLines() {
  const std::vector<std::string> words = {"Verbindung",
                                          "zum",
                                          "Server",
                                          "unterbrochen,",
                                          "Wiederholung",
                                          "in",
                                          "30",
                                          "Sekunden",
                                          "Datenbanksynchronisierungsfehler"};
  std::mt19937 random(26);
  std::string text;
  for (int line = 0; line < 4000; ++line) {
    const std::size_t count = 1 + random() % 16;
    for (std::size_t word = 0; word < count; ++word)
      text += (word ? " " : "") + words[random() % words.size()];
    text += '\n';
  }
  return text;
}

TEST(SecondScreenTest, TheWorkersCountInTheFontOfTheScreenTheViewIsOn) {
  const QList<QScreen*> screens = QGuiApplication::screens();
  ASSERT_EQ(screens.size(), 2);
  ASSERT_NE(screens[0]->logicalDotsPerInchY(), screens[1]->logicalDotsPerInchY());
  QWidget window;
  window.move(screens[1]->geometry().topLeft() + QPoint(10, 10));
  window.show();
  ASSERT_EQ(window.screen(), screens[1]);
  QFont points(QStringLiteral("DejaVu Sans"));
  points.setPointSize(10);
  window.setFont(points);
  const QFont font = window.font();

  text::LogText text;
  text.assign(wordLines());
  constexpr int Width = 300;
  WordWrap wrap(font, Width);
  std::vector<int> counts;
  int total = 0;
  for (std::size_t line = 0; line < text.lineCount(); ++line)
    total += counts.emplace_back(wrap.displayLines(text.line(line)));

  DisplayLineCounter counter;
  counter.reset(font, Width);
  counter.spreadCount(2, 0, 64);
  ASSERT_TRUE(counter.countRest(text, INT_MAX));
  int first = 0;
  for (std::size_t line = 0; line < counts.size(); ++line) {
    ASSERT_EQ(counter.firstDisplayLineOf(line), first) << "line " << line;
    first += counts[line];
  }
  EXPECT_EQ(counter.displayLineCount(), total);
}

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  // Two screens side by side, the second at one and a half times the first's DPI.
  QTemporaryFile screens;
  if (!screens.open())
    return 1;
  screens.write(R"({"screens": [
      {"name": "first", "x": 0, "y": 0, "width": 800, "height": 600, "logicalDpi": 96},
      {"name": "second", "x": 800, "y": 0, "width": 800, "height": 600, "logicalDpi": 144}]})");
  screens.flush();
  qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + screens.fileName().toUtf8());
  // Scaled, the second screen would take the first one's logical DPI and a device pixel ratio of
  // 1.5; unscaled, as some users run Qt, its DPI reaches the fonts.
  qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
  QApplication application(argc, argv);
  return RUN_ALL_TESTS();
}
