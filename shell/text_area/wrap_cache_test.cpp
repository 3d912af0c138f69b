/*
 * Compares the display line counts of a WrapCache over at least 10 MiB of generated text with
 * counts made by handing each line to a WordWrap alone, after a full count and again after a
 * partial recount.
 */
#include "shell/text_area/wrap_cache.h"

#include <climits>
#include <random>
#include <string>

#include <QFont>

#include <gtest/gtest.h>

namespace {

QFont windowFont() {
  QFont font(QStringLiteral("Verdana"));
  font.setPixelSize(13);
  return font;
}

// Many megabytes of lines, some of which need decoding to be counted.
std::string bigText() {
  const std::vector<std::string> words = {"alpha",
                                          "WWWWW",
                                          "il",
                                          "x",
                                          "\t",
                                          "gr\xc3\xb6\xc3\x9f"
                                          "er",
                                          "2024-05-01",
                                          "Wolkenkratzerfensterputzer"};
  std::mt19937 random(3);
  std::string text;
  while (text.size() < (std::size_t{10} << 20)) {
    const std::size_t count = random() % 40;
    // About one word in fifty is drawn from the whole list, the rest from the first five, so tabs
    // are common and non-ASCII words rare.
    for (std::size_t word = 0; word < count; ++word)
      text += (word ? " " : "") + words[random() % (random() % 50 == 0 ? words.size() : 5)];
    text += "\r\n";
  }
  return text;
}

// What every line takes, counted one by one.
std::vector<int> countsLineByLine(const text::LogText& text, int width) {
  WordWrap wrap(windowFont(), width);
  std::vector<int> counts;
  for (std::size_t line = 0; line < text.lineCount(); ++line)
    counts.push_back(wrap.displayLines(text.line(line)));
  return counts;
}

void expectCounts(const WrapCache& cache, const std::vector<int>& counts) {
  int first = 0;
  for (std::size_t line = 0; line < counts.size(); ++line) {
    ASSERT_EQ(cache.firstDisplayLineOf(line), first) << "line " << line;
    ASSERT_EQ(cache.lineOf(first), line) << "line " << line;
    ASSERT_EQ(cache.lineOf(first + counts[line] - 1), line) << "line " << line;
    first += counts[line];
  }
  EXPECT_EQ(cache.displayLineCount(), first);
}

TEST(WrapCacheTest, BigTextsCountAsLineByLine) {
  text::LogText text;
  text.assign(bigText());
  const std::vector<int> counts = countsLineByLine(text, 300);

  WrapCache cache;
  cache.reset(windowFont(), 300);
  // The text exceeds the default 8 MiB threshold, so this count is spread over threads where the
  // machine has several.
  EXPECT_TRUE(cache.countRest(text, INT_MAX));
  expectCounts(cache, counts);

  // Counting again from a line on keeps what came before it.
  cache.forgetFrom(text.lineCount() / 3);
  EXPECT_EQ(cache.countedLines(), text.lineCount() / 3);
  // Roughly two thirds of the text is left, under that threshold, so the calling thread counts it
  // alone.
  EXPECT_TRUE(cache.countRest(text, INT_MAX));
  expectCounts(cache, counts);
}

}  // namespace
