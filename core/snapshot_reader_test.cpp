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

void PrintTo(const SplitCase& splitCase, std::ostream* out) {
  *out << splitCase.name;
}

class SplitTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitTest, JoinsEveryLineWithCrLf) {
  EXPECT_EQ(joinLinesWithCrLf(GetParam().bytes), GetParam().text);
}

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
  while (at < bytes.size() && bytes[at] != '\0') {
    std::string line;
    while (at < bytes.size() && bytes[at] != '\r' && bytes[at] != '\n' && bytes[at] != '\0') {
      line += bytes[at++];
    }
    lines.push_back(line);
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

// Feeds `bytes` to a builder in pieces cut at the given offsets.
std::string joinInPieces(const std::string& bytes, const std::vector<std::size_t>& cuts) {
  SnapshotBuilder builder;
  builder.begin(bytes.size());
  std::size_t from = 0;
  for (std::size_t cut : cuts) {
    if (cut > from && !builder.take(std::string_view(bytes).substr(from, cut - from))) {
      return builder.finish();
    }
    from = std::max(from, cut);
  }
  if (from < bytes.size())
    builder.take(std::string_view(bytes).substr(from));
  return builder.finish();
}

TEST(SplitDifferentialTest, AgreesWithTheByteByByteRulesOnRandomInput) {
  std::mt19937 random(20261214);
  const char alphabet[] = {'\r', '\n', 'a', 'b', ' '};
  for (int round = 0; round < 20000; ++round) {
    std::string bytes(random() % 24, ' ');
    for (auto& byte : bytes) {
      // NUL rarer than the rest, so most cases get past the first few bytes.
      auto pick = random() % 16;
      byte = pick == 0 ? '\0' : alphabet[pick % 5];
    }
    const std::string expected = referenceJoin(bytes);
    ASSERT_EQ(joinLinesWithCrLf(bytes), expected) << ::testing::PrintToString(bytes);
    // The same bytes arriving in chunks, cut anywhere, even between CR and LF.
    std::vector<std::size_t> cuts(random() % 4);
    for (auto& cut : cuts)
      cut = bytes.empty() ? 0 : random() % bytes.size();
    std::sort(cuts.begin(), cuts.end());
    ASSERT_EQ(joinInPieces(bytes, cuts), expected)
        << ::testing::PrintToString(bytes) << " cut at " << ::testing::PrintToString(cuts);
  }
}

TEST(SnapshotBuilderTest, ACrLfPairSplitAcrossChunksEndsOneLine) {
  EXPECT_EQ(joinInPieces("a\r\nb\r", {2}), "a\r\nb\r\n");
  EXPECT_EQ(joinInPieces("a\r\n\rb", {2, 3}), "a\r\n\r\nb\r\n");
  EXPECT_EQ(joinInPieces("ab\0cd", {1, 4}), "ab\r\n");
}

TEST(SnapshotBuilderTest, RefusesWhatExceedsTheMemoryBudgetBeforeAllocating) {
  SnapshotBuilder builder(1'000'000);
  builder.begin(std::uint64_t{1} << 40);  // a terabyte would never be allocated
  try {
    builder.take("first chunk of a huge file\n");
    FAIL() << "no error";
  } catch (const platform::Exception& error) {
    EXPECT_STREQ(error.what(), "Zu wenig Arbeitsspeicher");
  }
}

TEST(SnapshotBuilderTest, AHugeFileWhoseTextEndsInTheFirstChunkFitsTheBudget) {
  SnapshotBuilder builder(1'000);
  builder.begin(std::uint64_t{20} << 30);  // sparse: everything after the head is NUL
  EXPECT_FALSE(builder.take(std::string("head line\n\0\0\0", 13)));
  EXPECT_EQ(builder.finish(), "head line\r\n");
}

TEST(SnapshotBuilderTest, BuildsInStorageThatFitsAndLetsGoOfStorageFarTooBig) {
  std::string fitting;
  fitting.reserve(64);
  const char* const fittingData = fitting.data();
  SnapshotBuilder reusing(1'000'000, std::move(fitting));
  reusing.begin(10);
  reusing.take("a\nb\nc\n");
  const std::string text = reusing.finish();
  EXPECT_EQ(text, "a\r\nb\r\nc\r\n");
  EXPECT_EQ(text.data(), fittingData);

  std::string huge;
  huge.reserve(std::size_t{8} << 20);
  SnapshotBuilder releasing(std::uint64_t{1} << 30, std::move(huge));
  releasing.begin(6);
  releasing.take("small\n");
  const std::string small = releasing.finish();
  EXPECT_EQ(small, "small\r\n");
  EXPECT_LT(small.capacity(), std::size_t{1} << 20);
}

TEST(TakeSnapshotTest, ReadsThroughTheFileSystemAndPassesItsErrorOn) {
  testing::FakeFileSystem files;
  files.file("log").content = "one\ntwo";
  EXPECT_EQ(takeSnapshot(files, "log"), "one\r\ntwo\r\n");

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
