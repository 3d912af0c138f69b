#include "text/log_text.h"

#include <cerrno>
#include <filesystem>
#include <functional>
#include <random>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/exception.h"
#include "platform/file_system.h"
#include "platform/testing/string_file.h"
#include "platform/testing/temporary_directory.h"
#include "text/testing/one_file.h"
#include "text/testing/reference_lines.h"

namespace text {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

using platform::testing::StringFile;
using testing::OneFile;
using testing::referenceLines;

using namespace std::string_literals;

/// A file whose reading fails after `goodBytes`.
class FailingFile : public StringFile {
 public:
  FailingFile(std::string content, std::size_t goodBytes,
              std::optional<platform::FileIdentity> identity = std::nullopt)
      : StringFile(std::move(content), 7, identity), goodBytes_(goodBytes) {}
  void read(platform::ContentSink& sink) override {
    struct Cut : platform::ContentSink {
      platform::ContentSink& to;
      std::size_t left;
      Cut(platform::ContentSink& sink, std::size_t bytes) : to(sink), left(bytes) {}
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
    lines.push_back(text.fetchLine(line));
  return lines;
}

/// Reads `content` in chunks of `chunkBytes` into `text`: held, or left in `stored`'s file.
TextChange readLines(LogText& text, std::string content, const ReadLimits& limits = {},
                     OneFile* stored = nullptr, std::size_t chunkBytes = 7) {
  if (stored == nullptr) {
    StringFile file(std::move(content), chunkBytes);
    return text.readLines(file, limits);
  }
  stored->content = std::move(content);
  const TextChange change =
      text.readLines(*stored->openInChunks(chunkBytes), limits, &stored->place);
  EXPECT_TRUE(text.leftInFile());
  return change;
}

const char* modeName(bool stored) {
  return stored ? "stored" : "held";
}

// Every kind of line break and NUL, read fresh in chunks of 1, 3 and 7 bytes so lines and CR LF
// pairs span them: the lines held and the text they read back as. The byte-by-byte model agrees,
// so the random tests below can trust it.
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
      {"\r", {""}, "\r\n"},
      {"a\r\nb", {"a", "b"}, "a\r\nb\r\n"},
      {"a\nb", {"a", "b"}, "a\r\nb\r\n"},
      {"a\rb", {"a", "b"}, "a\r\nb\r\n"},
      {"a\r\nb\r\n", {"a", "b"}, "a\r\nb\r\n"},
      {"a\nb\n", {"a", "b"}, "a\r\nb\r\n"},
      {"a\rb\r", {"a", "b"}, "a\r\nb\r\n"},
      {"a\nb\rc", {"a", "b", "c"}, "a\r\nb\r\nc\r\n"},
      {"a\r\nb\nc\rd", {"a", "b", "c", "d"}, "a\r\nb\r\nc\r\nd\r\n"},
      {"a\nlast", {"a", "last"}, "a\r\nlast\r\n"},
      // A line break at the very end adds no empty line.
      {"only\r\n", {"only"}, "only\r\n"},
      {"a\n", {"a"}, "a\r\n"},
      {"a\r", {"a"}, "a\r\n"},
      // LF CR, and CR before CR LF, end a line and then an empty one.
      {"a\n\rb", {"a", "", "b"}, "a\r\n\r\nb\r\n"},
      {"a\r\r\n", {"a", ""}, "a\r\n\r\n"},
      {"a\r\r\nb", {"a", "", "b"}, "a\r\n\r\nb\r\n"},
      {"a\r\n\nb\r", {"a", "", "b"}, "a\r\n\r\nb\r\n"},
      {"\n\n", {"", ""}, "\r\n\r\n"},
      {"\n\n\r\n\r", {"", "", "", ""}, "\r\n\r\n\r\n\r\n"},
      // The text ends at its first NUL.
      {"\0abc"s, {}, ""},
      {"\0abc\n"s, {}, ""},
      {"ab\ncd\0ef\ngh"s, {"ab", "cd"}, "ab\r\ncd\r\n"},
      {"ab\ncd\0ef\ngh\n"s, {"ab", "cd"}, "ab\r\ncd\r\n"},
      {"ab\n\0cd"s, {"ab"}, "ab\r\n"},
      // Every other byte is taken unchanged.
      {"\xef\xbb\xbf\tx\x01\xff\n", {"\xef\xbb\xbf\tx\x01\xff"}, "\xef\xbb\xbf\tx\x01\xff\r\n"},
  };
  for (const Case& c : cases) {
    for (const std::size_t chunkBytes : {1, 3, 7}) {
      LogText text;
      StringFile file(c.file, chunkBytes);
      text.readLines(file, {});
      EXPECT_EQ(linesOf(text), c.lines)
          << ::testing::PrintToString(c.file) << " in chunks of " << chunkBytes;
      EXPECT_EQ(text.readBack(), c.text)
          << ::testing::PrintToString(c.file) << " in chunks of " << chunkBytes;
    }
    EXPECT_EQ(referenceLines(c.file).lines, c.lines) << ::testing::PrintToString(c.file);
  }
}

// Short random texts of line breaks, NULs (rarer, so most get past their first bytes) and a few
// other bytes, read fresh in chunks of 3 bytes: each line followed by CR LF, as the rule cuts them.
TEST(LogTextTest, FreshReadsOfRandomBytesMatchTheByteByByteRule) {
  std::mt19937 random(20261214);
  const char alphabet[] = {'\r', '\n', 'a', 'b', ' '};
  for (int round = 0; round < 5000; ++round) {
    std::string bytes(random() % 24, ' ');
    for (auto& byte : bytes) {
      const auto pick = random() % 16;
      byte = pick == 0 ? '\0' : alphabet[pick % 5];
    }
    LogText text;
    StringFile file(bytes, 3);
    text.readLines(file, {});
    ASSERT_EQ(text.readBack(), referenceLines(bytes).joinedWithCrLf())
        << ::testing::PrintToString(bytes);
  }
}

TEST(LogTextTest, AVerbatimTextReadsBackAsGiven) {
  LogText text;
  text.assign("Fehler -> a\nb");
  EXPECT_EQ(text.readBack(), "Fehler -> a\nb");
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
  for (const bool stored : {false, true}) {
    for (std::size_t split = 0; split <= sample.size(); ++split) {
      SCOPED_TRACE(::testing::Message() << modeName(stored) << ", split at " << split);
      OneFile file;
      LogText text;
      readLines(text, sample.substr(0, split), {}, stored ? &file : nullptr);
      const std::vector<std::string> before = linesOf(text);
      const TextChange change = readLines(text, sample, {}, stored ? &file : nullptr);
      EXPECT_EQ(linesOf(text), referenceLines(sample).lines);
      EXPECT_EQ(change.changed, split != sample.size());
      for (std::size_t line = 0; line < change.firstLine; ++line)
        EXPECT_EQ(before[line], linesOf(text)[line]);
    }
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
    const bool stored = run % 2 == 1;
    OneFile disk;
    LogText text;
    // Each read made apart and adopted, as a read beside the window is.
    LogText adopted;
    std::string file;
    for (int step = 0; step < 40; ++step) {
      const std::size_t at = file.empty() ? 0 : random() % (file.size() + 1);
      switch (random() % 8) {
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
          readLines(text, file, {}, stored ? &disk : nullptr);
          {
            LogText aside;
            readLines(aside, file, {}, stored ? &disk : nullptr);
            adopted.adopt(std::move(aside));
          }
          file += "\ncd";
          break;
        case 5:  // a NUL appears, or moves
          if (file.find('\0') != std::string::npos)
            file.erase(file.find('\0'), 1);
          file.insert(std::min(at, file.size()), 1, '\0');
          break;
        case 6:  // nothing changed
          break;
        case 7:  // rotated: another file with the same bytes
          disk.replace(disk.content);
          break;
      }
      const std::vector<std::string> before = linesOf(text);
      const TextChange change =
          readLines(text, file, {}, stored ? &disk : nullptr, 1 + random() % 16);
      const std::vector<std::string> after = linesOf(text);
      ASSERT_EQ(after, referenceLines(file).lines)
          << modeName(stored) << " run " << run << " step " << step;
      if (!change.changed) {
        ASSERT_EQ(before, after);
      }
      for (std::size_t line = 0; line < change.firstLine; ++line)
        ASSERT_EQ(before.at(line), after.at(line)) << "run " << run << " step " << step;
      LogText fresh;
      readLines(fresh, file);
      ASSERT_EQ(text.readBack(), fresh.readBack());

      LogText aside;
      readLines(aside, file, {}, stored ? &disk : nullptr, 1 + random() % 16);
      const std::vector<std::string> beforeAdoption = linesOf(adopted);
      const TextChange adoption = adopted.adopt(std::move(aside));
      ASSERT_EQ(linesOf(adopted), after) << "run " << run << " step " << step;
      ASSERT_EQ(adopted.readBack(), text.readBack());
      // As the read into the text tells, but for bytes past a NUL, which it counts as a change.
      if (!adoption.changed) {
        ASSERT_EQ(beforeAdoption, after) << "run " << run << " step " << step;
      } else {
        ASSERT_TRUE(change.changed) << "run " << run << " step " << step;
        ASSERT_EQ(adoption.firstLine, change.firstLine) << "run " << run << " step " << step;
      }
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
  for (int run = 0; run < 8; ++run) {
    const bool stored = run % 2 == 1;
    OneFile disk;
    LogText text;
    std::string file = randomLines(2000);
    for (int step = 0; step < 12; ++step) {
      const std::size_t at = random() % (file.size() + 1);
      switch (random() % 4) {
        case 0:
          file += randomLines(random() % 400);
          break;
        case 3:  // a byte rewritten in place: a line break comes or goes anywhere
          if (at < file.size())
            file[at] = "\r\nx"[random() % 3];
          break;
        case 1:
          file.resize(at);
          break;
        case 2:
          file.replace(at, file.size() - at, randomLines(random() % 400));
          break;
      }
      // Chunks of whole blocks, as the program reads, or of any size.
      const std::size_t chunkBytes =
          random() % 2 == 0 ? platform::ReadChunkBytes : 1 + random() % 70000;
      const std::vector<std::string> before = linesOf(text);
      const TextChange change = readLines(text, file, {}, stored ? &disk : nullptr, chunkBytes);
      const std::vector<std::string> after = linesOf(text);
      ASSERT_EQ(after, referenceLines(file).lines)
          << modeName(stored) << " run " << run << " step " << step;
      for (std::size_t line = 0; line < change.firstLine; ++line)
        ASSERT_EQ(before.at(line), after.at(line)) << "run " << run << " step " << step;
    }
  }
}

TEST(LogTextTest, AFailedReadLeavesTheLinesReadSoFarIndexed) {
  for (const bool stored : {false, true}) {
    SCOPED_TRACE(modeName(stored));
    OneFile disk;
    LogText text;
    readLines(text, "one\ntwo\n", {}, stored ? &disk : nullptr);
    const std::string content = "one\nthree\r\nfour\nfive\n";
    disk.content = content;
    FailingFile file(content, 12, disk.identity);
    EXPECT_THROW(text.readLines(file, {}, stored ? &disk.place : nullptr), platform::Exception);
    EXPECT_EQ(linesOf(text), referenceLines(content.substr(0, 7)).lines);
  }
}

TEST(LogTextTest, ReadingStopsOnceTooManyLinesHaveCome) {
  for (const bool stored : {false, true}) {
    SCOPED_TRACE(modeName(stored));
    OneFile disk;
    LogText text;
    EXPECT_THROW(
        readLines(text, std::string(1000, '\n'), {.maxLines = 100}, stored ? &disk : nullptr),
        TooManyLines);
    EXPECT_LE(text.lineCount(), 101u + 7u);  // no further than the chunk that passed the limit
    EXPECT_NO_THROW(
        readLines(text, std::string(100, '\n'), {.maxLines = 100}, stored ? &disk : nullptr));
    EXPECT_EQ(text.lineCount(), 100u);
    LogText fresh;
    EXPECT_NO_THROW(
        readLines(fresh, std::string(100, '\n'), {.maxLines = 100}, stored ? &disk : nullptr))
        << "exactly as many lines as may be";
  }
}

// A text left in the file fetches its lines from it as they were read. Once the file no longer
// holds them, nothing of them is given; an append leaves them as they were, and so does a name
// that went: the text reads the file it read, until a read takes another.
TEST(LogTextTest, AStoredTextFetchesWhatWasReadOrNothing) {
  OneFile disk;
  LogText text;
  readLines(text, "eins\nzwei\r\ndrei", {}, &disk);
  disk.content += "\nvier\n";
  EXPECT_THAT(linesOf(text), ElementsAre("eins", "zwei", "drei"));
  EXPECT_EQ(text.readBack(), "eins\r\nzwei\r\ndrei\r\n");
  EXPECT_THROW(std::ignore = text.bytes(), std::logic_error);

  const std::string written = disk.content;
  const struct {
    const char* name;
    std::function<void()> make;
    bool holds;
  } changes[] = {
      {"rewritten", [&] { disk.content[1] = 'I'; }, false},
      {"truncated", [&] { disk.content.resize(10); }, false},
      {"another file under the name", [&] { disk.replace("neu\n"); }, true},
      {"deleted", [&] { disk.remove(); }, true},
  };
  for (const auto& change : changes) {
    SCOPED_TRACE(change.name);
    readLines(text, written, {}, &disk);
    change.make();
    if (change.holds) {
      EXPECT_THAT(linesOf(text), ElementsAre("eins", "zwei", "drei", "vier"));
    } else {
      EXPECT_THROW(text.fetchLine(2), FileChanged);
      EXPECT_THROW(text.readBack(), FileChanged);
    }
    if (!disk.status("app.log"))
      disk.replace("wieder da\n");
    const TextChange reload = readLines(text, disk.content, {}, &disk);
    EXPECT_EQ(linesOf(text), referenceLines(disk.content).lines);
    EXPECT_TRUE(reload.changed);
  }
}

// A stored text opens nothing to fetch, so no failure to open keeps its lines from it; a file that
// can't be read now says why, and is no change to read again at once.
TEST(LogTextTest, AStoredTextFetchesWithoutOpeningAndTellsWhyItCantRead) {
  OneFile disk;
  LogText text;
  for (const int code : {ENOENT, EMFILE, EACCES}) {
    readLines(text, "eins\nzwei\n", {}, &disk);
    disk.openFailure = code;
    EXPECT_EQ(text.fetchLine(1), "zwei") << code;
    disk.openFailure = 0;
  }
  readLines(text, "eins\nzwei\n", {}, &disk);
  disk.readFailure = EIO;
  try {
    text.fetchLine(1);
    ADD_FAILURE() << "given";
  } catch (const FileUnreadable& unreadable) {
    EXPECT_EQ(std::string(unreadable.what()),
              "Datei app.log kann nicht gelesen werden. Fehler " + std::to_string(EIO));
  }
  disk.readFailure = 0;
  EXPECT_EQ(text.fetchLine(1), "zwei");
}

// A stored text keeps the one file it read open, and lets it go once a read takes another file,
// or the text goes: a deleted log's space is freed then.
TEST(LogTextTest, AStoredTextHoldsTheFileItReadUntilAnotherIsRead) {
  const platform::testing::TemporaryDirectory directory;
  const platform::RealFileSystem files;
  const std::string path = directory.write("app.log", "eins\nzwei\n");
  const auto descriptorsOf = [](const std::string& target) {
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
      std::error_code gone;
      const std::string leadsTo = std::filesystem::read_symlink(entry.path(), gone).string();
      count += leadsTo == target || leadsTo == target + " (deleted)";
    }
    return count;
  };
  const FilePlace place;
  {
    LogText text;
    for (int read = 0; read < 3; ++read)
      text.readLines(*files.open(path), {}, &place);
    EXPECT_EQ(descriptorsOf(path), 1) << "one, however often the same file is read";
    std::filesystem::rename(path, path + ".1");
    directory.write("app.log", "neu\n");
    std::filesystem::remove(path + ".1");
    EXPECT_EQ(text.fetchLine(1), "zwei") << "the old file is read while it is kept";
    EXPECT_EQ(descriptorsOf(path + ".1"), 1);
    text.readLines(*files.open(path), {}, &place);
    EXPECT_EQ(descriptorsOf(path + ".1"), 0) << "let go once another file is read";
    EXPECT_EQ(descriptorsOf(path), 1);
    EXPECT_EQ(text.fetchLine(0), "neu");
  }
  EXPECT_EQ(descriptorsOf(path), 0) << "let go with the text";
}

// A reload that finds a block changed takes the lines anew from the block's start, whatever line
// break ends the block before it (a CR whose LF begins the block too), and however the chunks of
// the read fall.
TEST(LogTextTest, AStoredTextIndexesAChangedBlockFromItsStart) {
  constexpr std::size_t Block = BlockFingerprints::BlockSize;
  const std::pair<char, char> edges[] = {{'\n', 'c'}, {'\r', '\n'}, {'\r', 'c'},
                                         {'a', '\n'}, {'a', 'c'},   {'\n', '\r'}};
  for (const auto& [before, first] : edges) {
    for (const std::size_t chunkBytes : {platform::ReadChunkBytes, std::size_t{1000}}) {
      SCOPED_TRACE(::testing::Message() << ::testing::PrintToString(std::string{before, first})
                                        << " in chunks of " << chunkBytes);
      std::string content =
          std::string(Block - 1, 'a') + before + first + std::string(Block - 2, 'b') + "\ntail";
      OneFile disk;
      LogText text;
      readLines(text, content, {}, &disk, chunkBytes);
      content[Block + 1000] = '\n';
      const TextChange change = readLines(text, content, {}, &disk, chunkBytes);
      EXPECT_EQ(linesOf(text), referenceLines(content).lines);
      EXPECT_TRUE(change.changed);
      EXPECT_LE(change.firstLine, 1u);
    }
  }
}

// Only a regular file's bytes can be read again: anything else is held, and a text goes from one
// to the other and back with the lines of each read.
TEST(LogTextTest, WhatCantBeReadAgainIsHeld) {
  OneFile disk;
  LogText text;
  text.assign("Fehler -> weg");
  readLines(text, "a\nb\n", {}, &disk);
  EXPECT_THAT(linesOf(text), ElementsAre("a", "b"));
  StringFile pipe("a\nc\n");
  EXPECT_EQ(text.readLines(pipe, {}, &disk.place).firstLine, 0u);
  EXPECT_FALSE(text.leftInFile());
  EXPECT_EQ(text.line(1), "c");
  readLines(text, "a\nc\nd", {}, &disk);
  EXPECT_THAT(linesOf(text), ElementsAre("a", "c", "d"));
  text.assign("Fehler -> x");
  EXPECT_FALSE(text.leftInFile());
  EXPECT_EQ(text.readBack(), "Fehler -> x");
}

// The memory check counts only what a read newly takes, lines included, refuses before anything
// changes, gives the same answer when the same read is tried again, and never refuses growth that
// is small against what is available, however little that is.
TEST(LogTextTest, MemoryCheckWeighsWhatTheReadNewlyTakesAgainstWhatIsAvailable) {
  constexpr std::uint64_t MiB = std::uint64_t{1} << 20;
  const std::string log = [] {
    std::string bytes;
    while (bytes.size() < 8 * MiB)
      bytes += "2026-12-14 10:00:00 INFO a log line of some ordinary length\n";
    return bytes;
  }();
  const std::string line = "2026-12-14 10:00:01 INFO one more\n";
  // Empty lines: per line, the view's structures take many times the line's bytes.
  const std::string emptyLines(8 * MiB, '\n');
  // Long lines first, empty ones at the end: an estimate from the start alone would err low.
  const std::string longThenEmpty = std::string(4 * MiB, 'x') + "\n" + std::string(4 * MiB, '\n');
  struct Case {
    const char* name;
    std::string held;         // what the text holds before
    std::string file;         // what is read
    std::uint64_t available;  // memory the machine can still give
    bool refused;
  };
  const std::vector<Case> cases = {
      {"first load that fits", "", log, MemoryReserve + 16 * MiB, false},
      {"first load that doesn't", "", log, MemoryReserve + 4 * MiB, true},
      // 8 MiB of bytes and about 10.75 MiB for 8 M lines: the bytes alone would fit.
      {"short lines counted", "", emptyLines, MemoryReserve + 16 * MiB, true},
      {"short lines that fit", "", emptyLines, MemoryReserve + 600 * MiB, false},
      // 8 MiB of bytes and about 5.6 MiB for 4 M lines.
      {"short lines at the end counted", "", longThenEmpty, MemoryReserve + 12 * MiB, true},
      {"growth into memory held", log, log + log.substr(0, MiB), MemoryReserve + 2 * MiB, false},
      {"growth past what is there", log, log + log + log, MemoryReserve + MiB, true},
      {"small growth, less than the reserve left", log, log + line, 40 * MiB, false},
      {"small growth, little left", log, log + std::string(300 * 1024, 'y') + "\n", 12 * MiB,
       false},
      {"much growth, less than the reserve left", log, log + log, 40 * MiB, true},
      {"first load, less than the reserve left", "", log, 60 * MiB, true},
      {"unchanged file, no memory left", log, log, 0, false},
      {"shrunk file, no memory left", log, log.substr(0, MiB), 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LogText text;
    readLines(text, c.held);
    const std::string before = text.readBack();
    const ReadLimits limits{.availableMemory = c.available};
    for (int attempt = 0; attempt < 2; ++attempt) {
      if (c.refused) {
        try {
          readLines(text, c.file, limits);
          ADD_FAILURE() << "not refused";
        } catch (const platform::Exception& error) {
          EXPECT_STREQ(error.what(), "Zu wenig Arbeitsspeicher");
        }
        EXPECT_TRUE(text.readBack() == before);
      } else {
        EXPECT_NO_THROW(readLines(text, c.file, limits));
        EXPECT_EQ(text.lineCount(), referenceLines(c.file).lines.size());
      }
    }
  }
}

// A log of short lines costs little more than its bytes: 8 MiB more of two-digit lines (2.8
// million of them) fit into 16 MiB, where 8 bytes of index and 4 of display lines a line would
// need 40.
// A log left in its file takes its index, a fingerprint a block and the blocks kept, not its
// bytes: where holding it is refused, leaving it in the file goes through.
TEST(LogTextTest, MemoryCheckWeighsAStoredReadWithoutItsBytes) {
  constexpr std::uint64_t MiB = std::uint64_t{1} << 20;
  std::string log;
  while (log.size() < 8 * MiB)
    log += "2026-12-14 10:00:00 INFO a log line of some ordinary length\n";
  const ReadLimits limits{.availableMemory = MemoryReserve + 8 * MiB};
  LogText held;
  EXPECT_THROW(readLines(held, log, limits), platform::Exception);
  OneFile disk;
  LogText stored;
  EXPECT_NO_THROW(readLines(stored, log, limits, &disk));
  // The kept blocks count too: with less than they take, even a stored read is refused.
  LogText tight;
  EXPECT_THROW(readLines(tight, log, {.availableMemory = MemoryReserve + 2 * MiB}, &disk),
               platform::Exception);
}

TEST(LogTextTest, MemoryCheckLetsAGrowingLogOfShortLinesThroughThatFits) {
  constexpr std::uint64_t MiB = std::uint64_t{1} << 20;
  std::string log;
  while (log.size() < 9 * MiB)
    log += std::to_string(10 + log.size() % 90) + "\n";
  LogText text;
  readLines(text, log.substr(0, 1 * MiB / 3 * 3));
  // 8 MiB of new bytes in 2.8 M lines: about 3.8 MiB of index, display-line totals and a screen
  // reader's count of characters. Twelve bytes and more a line, as the plain vectors took, would
  // not fit.
  EXPECT_NO_THROW(readLines(text, log, {.availableMemory = MemoryReserve + 16 * MiB}));
  EXPECT_EQ(text.lineCount(), log.size() / 3);
}

}  // namespace
}  // namespace text
