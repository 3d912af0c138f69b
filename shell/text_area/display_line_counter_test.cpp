#include "shell/text_area/display_line_counter.h"

#include <fcntl.h>
#include <unistd.h>

#include <climits>
#include <exception>
#include <memory>
#include <numeric>
#include <random>
#include <string>
#include <system_error>
#include <thread>

#include <QFont>

#include <gtest/gtest.h>

#include "platform/testing/string_file.h"
#include "platform/testing/temporary_directory.h"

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
                                          "Wolkenkratzerfensterputzer",
                                          "\xd9\x85\xd8\xb1\xd8\xad\xd8\xa8\xd8\xa7",
                                          "\xe6\x97\xa5\xe5\xbf\x97\xe6\x96\x87\xe4\xbb\xb6"};
  std::mt19937 random(3);
  std::string text;
  while (text.size() < (std::size_t{10} << 20)) {
    const std::size_t count = random() % 40;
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

void expectCounts(const DisplayLineCounter& counter, const std::vector<int>& counts) {
  int first = 0;
  for (std::size_t line = 0; line < counts.size(); ++line) {
    ASSERT_EQ(counter.firstDisplayLineOf(line), first) << "line " << line;
    ASSERT_EQ(counter.lineOf(first), line) << "line " << line;
    ASSERT_EQ(counter.lineOf(first + counts[line] - 1), line) << "line " << line;
    first += counts[line];
  }
  EXPECT_EQ(counter.displayLineCount(), first);
}

// A big count is spread over threads; whichever way it is spread, and wherever it stops at the
// limit, it gives what counting line by line gives.
TEST(DisplayLineCounterThreadsTest, BigTextsCountAsLineByLineHoweverTheCountIsSpread) {
  text::LogText text;
  text.assign(bigText());
  const std::vector<int> counts = countsLineByLine(text, 300);
  const int half = std::accumulate(counts.begin(), counts.end(), 0) / 2;
  std::size_t linesInHalf = 0;
  for (int sum = 0; sum + counts[linesInHalf] <= half; ++linesInHalf)
    sum += counts[linesInHalf];

  struct Spread {
    unsigned threads;
    std::size_t sliceLines;
  };
  for (const Spread spread : {Spread{1, 1}, Spread{2, 1u << 15}, Spread{3, 997}}) {
    SCOPED_TRACE(testing::Message() << spread.threads << " threads, " << spread.sliceLines);
    DisplayLineCounter counter;
    counter.reset(windowFont(), 300);
    counter.spreadCount(spread.threads, 0, spread.sliceLines);
    EXPECT_TRUE(counter.countRest(text, INT_MAX));
    expectCounts(counter, counts);

    // Counting again from a line on keeps what came before it.
    counter.forgetFrom(text.lineCount() / 3);
    EXPECT_EQ(counter.countedLines(), text.lineCount() / 3);
    EXPECT_TRUE(counter.countRest(text, INT_MAX));
    expectCounts(counter, counts);

    // A limit stops the count at the line that would pass it.
    counter.forgetFrom(0);
    EXPECT_FALSE(counter.countRest(text, half));
    EXPECT_EQ(counter.countedLines(), linesInHalf);
  }
}

// Lines of characters and words the first slice never met: counted on the workers, they would be
// measured there, with Qt's font code on threads its fonts don't belong to. The workers leave
// them to the counting thread, and the count is the same.
std::string textWithLateNewcomers() {
  const std::vector<std::string> late = {
      "\xce\xbb\xcf\x8c\xce\xb3\xce\xbf\xcf\x82", "\xe6\x97\xa5\xe5\xbf\x97",
      "\xd8\xae\xd8\xb7\xd8\xa3 \xd8\xa7\xd9\x84\xd8\xae\xd8\xa7\xd8\xaf\xd9\x85"};
  std::string text;
  for (int line = 0; line < 20'000; ++line) {
    text += "Zeile " + std::to_string(line) + " " +
            std::string(static_cast<std::size_t>(line % 90), 'w');
    if (line >= 5'000 && line % 13 == 0)
      text += " " + late[static_cast<std::size_t>(line) % late.size()];
    text += "\n";
  }
  return text;
}

TEST(DisplayLineCounterThreadsTest, BigTextsLeaveWhatNeedsMeasuringToTheCountingThread) {
  text::LogText text;
  text.assign(textWithLateNewcomers());
  const std::vector<int> counts = countsLineByLine(text, 300);
  DisplayLineCounter counter;
  counter.reset(windowFont(), 300);
  counter.spreadCount(3, 0, 997);
  EXPECT_TRUE(counter.countRest(text, INT_MAX));
  expectCounts(counter, counts);
  EXPECT_GT(counter.measuredForWorkers(), 0u) << "the workers measured";
}

// A count behind the view counts on a thread of its own, whose word wrap measures what its workers
// leave to it; the view counts the last lines itself and takes the rest from the count.
TEST(DisplayLineCounterThreadsTest, BigTextsCountedBehindAreCountedWhole) {
  text::LogText text;
  text.assign(textWithLateNewcomers());
  const std::vector<int> counts = countsLineByLine(text, 300);
  DisplayLineCounter counter;
  counter.reset(windowFont(), 300);
  counter.spreadCount(3, 0, 997);
  std::unique_ptr<DisplayLineCounter> twin = counter.twinContinuing(text.size());
  ASSERT_NE(twin, nullptr);
  const std::size_t tailFrom = text.lineCount() - 10;
  counter.countTailFirst(text, tailFrom);
  bool counted = false;
  std::thread([&] { counted = twin->countRest(text, INT_MAX, tailFrom); }).join();
  EXPECT_TRUE(counted);
  EXPECT_EQ(twin->countedLines(), tailFrom) << "counted the last lines too";
  EXPECT_GT(twin->measuredForWorkers(), 0u) << "the twin's workers measured";
  EXPECT_TRUE(counter.takeCountBeforeTail(std::move(*twin), INT_MAX));
  EXPECT_FALSE(counter.provisional());
  expectCounts(counter, counts);
}

// A text whose bytes stay in the file counts as the same text held, on one thread or several, and
// a count that meets a block the file no longer holds stops with FileChanged on every thread.
TEST(DisplayLineCounterThreadsTest, StoredTextsCountAsHeldOnesUntilTheFileChanges) {
  const platform::testing::TemporaryDirectory directory;
  const std::string path = directory.write("app.log", bigText());
  const platform::RealFileSystem files;
  const text::FilePlace place;
  text::LogText stored;
  stored.readLines(*files.open(path), {}, &place);
  ASSERT_TRUE(stored.leftInFile());
  text::LogText held;
  held.readLines(*files.open(path), {});
  const std::vector<int> counts = countsLineByLine(held, 300);

  for (const unsigned threads : {1u, 3u}) {
    SCOPED_TRACE(testing::Message() << threads << " threads");
    DisplayLineCounter counter;
    counter.reset(windowFont(), 300);
    counter.spreadCount(threads, 0, 997);
    EXPECT_TRUE(counter.countRest(stored, INT_MAX));
    expectCounts(counter, counts);
  }

  // A byte in the middle rewritten in place: the count gets there, on whichever thread, and stops.
  const int file = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(file, 0);
  ASSERT_EQ(::pwrite(file, "#", 1, static_cast<off_t>(stored.size() / 2)), 1);
  ::close(file);
  for (const unsigned threads : {1u, 3u}) {
    SCOPED_TRACE(testing::Message() << threads << " threads");
    DisplayLineCounter counter;
    counter.reset(windowFont(), 300);
    counter.spreadCount(threads, 0, 997);
    EXPECT_THROW(counter.countRest(stored, INT_MAX), text::FileChanged);
    EXPECT_LT(counter.countedLines(), stored.lineCount());
  }
}

// Short lines of wide and narrow ASCII, tabs, controls and UTF-8, at every length near what
// surely fits on a display line, with now and then a long one.
std::string shortLines(std::mt19937& random, std::size_t lines) {
  const std::vector<std::string> pieces = {
      "W",    "M", "@", "%",  "m",    "_",        "\x1b",
      "\x7f", "i", " ", "\t", "\x01", "\xc3\xa4", "\xe2\x80\x94",
      "\x81"};
  std::string text;
  for (std::size_t line = 0; line < lines; ++line) {
    const std::size_t length = random() % 16 == 0 ? random() % 2000 : random() % 40;
    // Most lines of one wide letter or control, the way a line that only just fits looks.
    const bool mixed = random() % 3 == 0;
    const std::string& only = pieces[random() % 8];
    std::string bytes;
    while (bytes.size() < length)
      bytes += mixed ? pieces[random() % pieces.size()] : only;
    text += bytes + (random() % 4 == 0 ? "\r\n" : "\n");
  }
  return text;
}

TEST(DisplayLineCounterTest, ShortLinesCountAsMeasuredAtAnyWidthThroughAppendsShrinksAndRewrites) {
  std::mt19937 random(20);
  for (const int width : {1, 40, 123, 300}) {
    SCOPED_TRACE(width);
    std::string bytes = shortLines(random, 1500);
    text::LogText text;
    text.assign(bytes);
    DisplayLineCounter counter;
    counter.reset(windowFont(), width);
    EXPECT_TRUE(counter.countRest(text, INT_MAX));
    expectCounts(counter, countsLineByLine(text, width));
    for (int step = 0; step < 6; ++step) {
      const std::size_t keep = step % 3 == 0 ? bytes.size() : random() % (bytes.size() + 1);
      bytes = bytes.substr(0, keep) + (step % 3 == 1 ? "" : shortLines(random, 400));
      const text::TextChange change = text.assign(bytes);
      if (change.changed)
        counter.forgetFrom(change.firstLine);
      EXPECT_TRUE(counter.countRest(text, INT_MAX));
      expectCounts(counter, countsLineByLine(text, width));
    }
  }
}

// When no worker thread can be had, this thread counts alone, and counts the same.
TEST(DisplayLineCounterThreadsTest, ACountWhoseThreadsCantStartCountsOnItsOwn) {
  std::mt19937 random(26);
  text::LogText text;
  text.assign(shortLines(random, 3000));
  DisplayLineCounter counter;
  counter.reset(windowFont(), 123);
  counter.spreadCount(3, 0, 100);
  counter.startThreadsWith([](std::function<void()>) -> std::jthread {
    throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
  });
  EXPECT_TRUE(counter.countRest(text, INT_MAX));
  expectCounts(counter, countsLineByLine(text, 123));
}

}  // namespace
