#include "text/log_text.h"

#include <random>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/exception.h"
#include "platform/testing/string_file.h"

namespace text {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

using platform::testing::StringFile;

/// A file whose reading fails after `goodBytes`.
class FailingFile : public StringFile {
 public:
  FailingFile(std::string content, std::size_t goodBytes)
      : StringFile(std::move(content)), goodBytes_(goodBytes) {}
  void read(platform::ContentSink& sink) override {
    struct Cut : platform::ContentSink {
      platform::ContentSink& to;
      std::size_t left;
      Cut(platform::ContentSink& sink, std::size_t bytes) : to(sink), left(bytes) {}
      void begin(std::uint64_t size) override { to.begin(size); }
      bool take(std::string_view chunk) override {
        if (chunk.size() > left)
          throw platform::Exception("Datei x kann nicht gelesen werden. E/A-Fehler");
        left -= chunk.size();
        return to.take(chunk);
      }
    } cut(sink, goodBytes_);
    StringFile::read(cut);
  }

 private:
  std::size_t goodBytes_;
};

std::vector<std::string> linesOf(const LogText& text) {
  std::vector<std::string> lines;
  for (std::size_t line = 0; line < text.lineCount(); ++line)
    lines.emplace_back(text.line(line));
  return lines;
}

TextChange readLines(LogText& text, std::string content, const ReadLimits& limits = {}) {
  StringFile file(std::move(content));
  return text.readLines(file, limits);
}

// The lines of a file as the rule gives them, written out plainly: what a fresh read must show.
std::vector<std::string> expectedLines(std::string_view bytes) {
  std::vector<std::string> lines;
  std::string line;
  bool open = false;
  for (std::size_t i = 0; i < bytes.size() && bytes[i] != '\0'; ++i) {
    if (bytes[i] == '\r' || bytes[i] == '\n') {
      lines.push_back(line);
      line.clear();
      open = false;
      if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
        ++i;
    } else {
      line += bytes[i];
      open = true;
    }
  }
  if (open)
    lines.push_back(line);
  return lines;
}

TEST(LogTextTest, SplitsAFileAtEveryKindOfLineEndAndStopsAtNul) {
  struct Case {
    std::string file;
    std::vector<std::string> lines;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"", {}, ""},
      {"a", {"a"}, "a\r\n"},
      {"a\r\n", {"a"}, "a\r\n"},
      {"\r\n", {""}, "\r\n"},
      {"a\nb\rc", {"a", "b", "c"}, "a\r\nb\r\nc\r\n"},
      {"a\n\rb", {"a", "", "b"}, "a\r\n\r\nb\r\n"},
      {"a\r\r\n", {"a", ""}, "a\r\n\r\n"},
      {"\n\n", {"", ""}, "\r\n\r\n"},
      {"a\r", {"a"}, "a\r\n"},
      {std::string("ab\ncd\0ef\ngh", 11), {"ab", "cd"}, "ab\r\ncd\r\n"},
      {std::string("\0abc", 4), {}, ""},
  };
  for (const Case& c : cases) {
    LogText text;
    readLines(text, c.file);
    EXPECT_EQ(linesOf(text), c.lines) << testing::PrintToString(c.file);
    EXPECT_EQ(text.text(), c.text) << testing::PrintToString(c.file);
  }
}

TEST(LogTextTest, AVerbatimTextReadsBackAsGiven) {
  LogText text;
  text.assign("Fehler -> a\nb");
  EXPECT_EQ(text.text(), "Fehler -> a\nb");
  EXPECT_THAT(linesOf(text), ElementsAre("Fehler -> a", "b"));
  EXPECT_FALSE(text.endsWithLineBreak());
  EXPECT_FALSE(text.assign("Fehler -> a\nb").changed);
  EXPECT_TRUE(text.assign("").changed);
  EXPECT_EQ(text.lineCount(), 0u);
}

// Every split point of a sample: the file read with only the bytes before it, then whole, must
// hold what a fresh read holds, and keep the lines before the one reported as changed. Catches
// an LF that turns a lone CR at the old end into CR LF, and a line the new bytes continue.
TEST(LogTextTest, GrowingAtAnyPointMatchesAFreshRead) {
  const std::string sample = "first\r\nsecond\rthird\n\r\nfourth\r\r\nlast";
  for (std::size_t split = 0; split <= sample.size(); ++split) {
    LogText text;
    readLines(text, sample.substr(0, split));
    const std::vector<std::string> before = linesOf(text);
    const TextChange change = readLines(text, sample);
    EXPECT_EQ(linesOf(text), expectedLines(sample)) << "split at " << split;
    EXPECT_EQ(change.changed, split != sample.size()) << "split at " << split;
    for (std::size_t line = 0; line < change.firstLine; ++line)
      EXPECT_EQ(before[line], linesOf(text)[line]) << "split at " << split;
  }
}

// Old and new files drawn from one generator of what happens to logs: after every step the text
// equals a fresh read of the new file, and the lines before the first one reported as changed are
// the old ones.
TEST(LogTextTest, ReloadsOfAChangingFileMatchFreshReads) {
  std::mt19937 random(20261214);
  const auto randomBytes = [&](std::size_t count) {
    const char alphabet[] = {'\r', '\n', 'x', 'y', ' ', '\xe4'};
    std::string bytes;
    for (std::size_t i = 0; i < count; ++i)
      bytes += alphabet[random() % sizeof alphabet];
    return bytes;
  };
  for (int run = 0; run < 60; ++run) {
    LogText text;
    std::string file;
    for (int step = 0; step < 40; ++step) {
      const std::size_t at = file.empty() ? 0 : random() % (file.size() + 1);
      switch (random() % 7) {
        case 0:  // append, as a log grows
        case 1:
          file += randomBytes(random() % 30);
          break;
        case 2:  // rewrite in the middle
          file.replace(at, random() % 10, randomBytes(random() % 10));
          break;
        case 3:  // truncate
          file.resize(at);
          break;
        case 4:  // a lone CR at the end that gets its LF next time
          file += "ab\r";
          readLines(text, file, {});
          file += "\ncd";
          break;
        case 5:  // a NUL appears, or moves
          if (file.find('\0') != std::string::npos)
            file.erase(file.find('\0'), 1);
          file.insert(std::min(at, file.size()), 1, '\0');
          break;
        case 6:  // nothing changed
          break;
      }
      const std::vector<std::string> before = linesOf(text);
      StringFile reading(file, 1 + random() % 16);
      const TextChange change = text.readLines(reading, {});
      const std::vector<std::string> after = linesOf(text);
      ASSERT_EQ(after, expectedLines(file)) << "run " << run << " step " << step;
      if (!change.changed) {
        ASSERT_EQ(before, after);
      }
      for (std::size_t line = 0; line < change.firstLine; ++line)
        ASSERT_EQ(before.at(line), after.at(line)) << "run " << run << " step " << step;
      LogText fresh;
      readLines(fresh, file);
      ASSERT_EQ(text.text(), fresh.text());
    }
  }
}

// The same for logs of thousands of lines, short and long, changed anywhere: the index is kept
// in blocks of lines, and a reload cuts it in the middle of one, at its edge or in its last.
TEST(LogTextTest, ReloadsOfABigLogChangedAnywhereMatchFreshReads) {
  std::mt19937 random(14122026);
  const auto randomLines = [&](std::size_t count) {
    const char* const breaks[] = {"\n", "\r\n", "\r"};
    std::string bytes;
    for (std::size_t line = 0; line < count; ++line) {
      const std::size_t length = random() % 50 == 0  ? 3000
                                 : random() % 4 == 0 ? random() % 300
                                                     : random() % 6;
      bytes.append(length, static_cast<char>('a' + line % 26));
      bytes += breaks[random() % 20 == 0 ? 1 + random() % 2 : 0];
    }
    return bytes;
  };
  for (int run = 0; run < 4; ++run) {
    LogText text;
    std::string file = randomLines(2000);
    for (int step = 0; step < 12; ++step) {
      const std::size_t at = random() % (file.size() + 1);
      switch (random() % 3) {
        case 0:
          file += randomLines(random() % 400);
          break;
        case 1:
          file.resize(at);
          break;
        case 2:
          file.replace(at, file.size() - at, randomLines(random() % 400));
          break;
      }
      StringFile reading(file, 1 + random() % 70000);
      text.readLines(reading, {});
      ASSERT_EQ(linesOf(text), expectedLines(file)) << "run " << run << " step " << step;
    }
  }
}

TEST(LogTextTest, AFailedReadLeavesTheLinesReadSoFarIndexed) {
  LogText text;
  readLines(text, "one\ntwo\n");
  FailingFile file("one\nthree\r\nfour\nfive\n", 12);
  EXPECT_THROW(text.readLines(file, {}), platform::Exception);
  EXPECT_EQ(linesOf(text), expectedLines(std::string("one\nthree\r\nfour\nfive\n").substr(0, 7)));
}

TEST(LogTextTest, ReadingStopsOnceTooManyLinesHaveCome) {
  LogText text;
  EXPECT_THROW(readLines(text, std::string(1000, '\n'), {.maxLines = 100}), TooManyLines);
  EXPECT_LE(text.lineCount(), 101u + 7u);  // no further than the chunk that passed the limit
  EXPECT_NO_THROW(readLines(text, std::string(100, '\n'), {.maxLines = 100}));
}

// The memory check counts only what a read newly takes, refuses before anything changes, and
// gives the same answer when the same read is tried again.
TEST(LogTextTest, MemoryCheckCountsOnlyWhatTheReadNewlyTakes) {
  constexpr std::uint64_t MiB = std::uint64_t{1} << 20;
  const std::string log = [] {
    std::string bytes;
    while (bytes.size() < 8 * MiB)
      bytes += "2026-12-14 10:00:00 INFO a log line of some ordinary length\n";
    return bytes;
  }();
  struct Case {
    const char* name;
    std::string held;     // what the text holds before
    std::string file;     // what is read
    std::uint64_t spare;  // memory available beyond the reserve
    bool refused;
  };
  const std::vector<Case> cases = {
      {"first load that fits", "", log, 12 * MiB, false},
      {"first load that doesn't", "", log, 4 * MiB, true},
      {"growth into memory held", log, log + log.substr(0, MiB), 2 * MiB, false},
      {"growth past what is there", log, log + log + log, 1 * MiB, true},
      {"unchanged file, no memory left", log, log, 0, false},
      {"shrunk file, no memory left", log, log.substr(0, MiB), 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LogText text;
    readLines(text, c.held);
    const std::string before = text.text();
    const ReadLimits limits{.availableMemory = MemoryReserve + c.spare};
    for (int attempt = 0; attempt < 2; ++attempt) {
      if (c.refused) {
        try {
          readLines(text, c.file, limits);
          ADD_FAILURE() << "not refused";
        } catch (const platform::Exception& error) {
          EXPECT_STREQ(error.what(), "Zu wenig Arbeitsspeicher");
        }
        EXPECT_TRUE(text.text() == before);
      } else {
        EXPECT_NO_THROW(readLines(text, c.file, limits));
        EXPECT_EQ(text.lineCount(), expectedLines(c.file).size());
      }
    }
  }
}

// A log of short lines costs little more than its bytes: 8 MiB more of two-digit lines (2.8
// million of them) fit into 16 MiB, where 8 bytes of index and 4 of display lines a line would
// need 40.
TEST(LogTextTest, MemoryCheckLetsAGrowingLogOfShortLinesThroughThatFits) {
  constexpr std::uint64_t MiB = std::uint64_t{1} << 20;
  std::string log;
  while (log.size() < 9 * MiB)
    log += std::to_string(10 + log.size() % 90) + "\n";
  LogText text;
  readLines(text, log.substr(0, 1 * MiB / 3 * 3));
  EXPECT_NO_THROW(readLines(text, log, {.availableMemory = MemoryReserve + 16 * MiB}));
  EXPECT_EQ(text.lineCount(), log.size() / 3);
}

}  // namespace
}  // namespace text
