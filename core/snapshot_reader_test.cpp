/*
 * Checks how a file's bytes become text: lines come back ended by CR LF, and the first NUL ends
 * the text. Fixed cases and random inputs both pass through snapshotOf, which serves the bytes
 * from memory in small chunks; the random results are compared with referenceJoin, a second
 * statement of the same rules. The last tests call takeSnapshot directly, for a huge file that
 * stores little and for an open that fails.
 */
#include "core/snapshot_reader.h"

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/testing/fake_file_system.h"
#include "platform/exception.h"

namespace core {
namespace {

using namespace std::string_literals;

struct SplitCase {
  const char* name;
  std::string bytes;
  std::string text;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// SplitCase; failures then show the case's name.
void PrintTo(const SplitCase& splitCase, std::ostream* out) {
  *out << splitCase.name;
}

class SplitTest : public ::testing::TestWithParam<SplitCase> {};

// The bytes reach the reader in chunks of a few bytes, so lines and CR LF pairs span them.
std::string snapshotOf(const std::string& bytes) {
  testing::FakeFileSystem files;
  // With 3, EmptyLinesKept arrives as "\n\n\r" and "\n\r", so its CR LF is split between two
  // chunks.
  files.chunkBytes = 3;
  files.file("log").content = bytes;
  return takeSnapshot(files, "log");
}

TEST_P(SplitTest, JoinsEveryLineWithCrLf) {
  EXPECT_EQ(snapshotOf(GetParam().bytes), GetParam().text);
}

// Cases holding a NUL need the `s` suffix: a plain literal would become a std::string that stops
// at the NUL.
INSTANTIATE_TEST_SUITE_P(
    Terminators, SplitTest,
    ::testing::Values(SplitCase{"Empty", "", ""}, SplitCase{"CrLf", "a\r\nb\r\n", "a\r\nb\r\n"},
                      SplitCase{"LoneLf", "a\nb\n", "a\r\nb\r\n"},
                      SplitCase{"LoneCr", "a\rb\r", "a\r\nb\r\n"},
                      SplitCase{"Mixed", "a\r\nb\nc\rd", "a\r\nb\r\nc\r\nd\r\n"},
                      SplitCase{"LfCrIsLineAndEmptyLine", "a\n\rb", "a\r\n\r\nb\r\n"},
                      SplitCase{"NoFinalTerminator", "a\nlast", "a\r\nlast\r\n"},
                      SplitCase{"FinalTerminatorAddsNoEmptyLine", "only\r\n", "only\r\n"},
                      SplitCase{"EmptyLinesKept", "\n\n\r\n\r", "\r\n\r\n\r\n\r\n"},
                      SplitCase{"NulFirst", "\0abc\n"s, ""},
                      SplitCase{"NulInTheMiddleCutsTheRest", "ab\ncd\0ef\ngh\n"s, "ab\r\ncd\r\n"},
                      SplitCase{"NulRightAfterTerminator", "ab\n\0cd"s, "ab\r\n"},
                      SplitCase{"BytesTakenUnchanged", "\xef\xbb\xbf\tx\x01\xff\n",
                                "\xef\xbb\xbf\tx\x01\xff\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// The rules, stated byte by byte as simply as possible, to check the fast splitter against.
std::string referenceJoin(const std::string& bytes) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  // Each pass takes one line with its terminator, so a final terminator adds no empty line. Text
  // before a NUL still counts as a line: "cd\0ef" gives "cd", then the loop ends.
  while (at < bytes.size() && bytes[at] != '\0') {
    std::string line;
    while (at < bytes.size() && bytes[at] != '\r' && bytes[at] != '\n' && bytes[at] != '\0') {
      line += bytes[at++];
    }
    lines.push_back(line);
    // CR is tried before LF, so CR LF goes as one terminator, while in "a\n\rb" the CR is left to
    // end an empty line of its own.
    if (at < bytes.size() && bytes[at] == '\r')
      ++at;
    if (at < bytes.size() && bytes[at] == '\n')
      ++at;
  }
  std::string text;
  for (const auto& line : lines)
    text += line + "\r\n";
  return text;
}

TEST(SplitDifferentialTest, AgreesWithTheByteByByteRulesOnRandomInput) {
  // The fixed seed gives the same inputs on every run, so a failure can be repeated.
  std::mt19937 random(20261214);
  const char alphabet[] = {'\r', '\n', 'a', 'b', ' '};
  for (int round = 0; round < 5000; ++round) {
    std::string bytes(random() % 24, ' ');
    for (auto& byte : bytes) {
      // NUL rarer than the rest, so most cases get past the first few bytes.
      auto pick = random() % 16;
      // Picks 1 to 15 hit each of the five characters three times, so each has 3 chances in 16 and
      // NUL has 1.
      byte = pick == 0 ? '\0' : alphabet[pick % 5];
    }
    const std::string expected = referenceJoin(bytes);
    ASSERT_EQ(snapshotOf(bytes), expected) << ::testing::PrintToString(bytes);
  }
}

// A preallocated log: gigabytes long, its text ends where its stored bytes do.
TEST(TakeSnapshotTest, ASparseFileIsWeighedByWhatItStores) {
  struct SparseFile : platform::OpenFile {
    // 2^40 bytes is 1 TiB, against 4096 stored: room reserved by this size could hardly be had.
    std::uint64_t size() const override { return std::uint64_t{1} << 40; }
    std::uint64_t storedBytes() const override { return 4096; }
    std::string readSample(std::uint64_t offset, std::size_t length) override {
      // The length 13 is 10 bytes of text plus three NULs; without it the string would end before
      // the first NUL.
      return offset == 0 ? std::string("head line\n\0\0\0", 13) : std::string(length, '\0');
    }
    void read(platform::ContentSink& sink) override {
      sink.begin(size());
      // A true from `take` asks for more bytes, which must not happen once a NUL was handed over.
      if (sink.take(std::string("head line\n\0\0\0", 13)))
        ADD_FAILURE() << "reading goes on past the NUL";
    }
  };
  struct SparseFiles : testing::FakeFileSystem {
    std::unique_ptr<platform::OpenFile> open(const std::string&) const override {
      return std::make_unique<SparseFile>();
    }
  } files;
  EXPECT_EQ(takeSnapshot(files, "log"), "head line\r\n");
}

TEST(TakeSnapshotTest, ReadsThroughTheFileSystemAndPassesItsErrorOn) {
  testing::FakeFileSystem files;
  files.file("log").content = "one\ntwo";
  EXPECT_EQ(takeSnapshot(files, "log"), "one\r\ntwo\r\n");

  // The fake file system throws this from `open`, though the entry still has its content.
  files.file("log").readFailure = "Datei /x/log kann nicht geöffnet werden. Zugriff verweigert";
  try {
    takeSnapshot(files, "log");
    FAIL() << "no error";
  } catch (const platform::Exception& error) {
    EXPECT_STREQ(error.what(), "Datei /x/log kann nicht geöffnet werden. Zugriff verweigert");
  }
}

}  // namespace
}  // namespace core
