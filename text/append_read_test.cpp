// A reload of a log left in its file that only grew reads only what came, once a look at the
// first block, the old last block and the blocks shown finds them as read; any other change is
// read whole, and a change the look can't see is never given as a line.

#include <functional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "text/log_text.h"
#include "text/testing/one_file.h"
#include "text/testing/random_lines.h"
#include "text/testing/reference_lines.h"

namespace text {
namespace {

constexpr std::size_t Block = FileStore::BlockSize;
using testing::OneFile;
using testing::randomLines;
using testing::referenceLines;

class AppendReadTest : public ::testing::Test {
 protected:
  AppendReadTest() {
    disk_.content = randomLines(random_, 10 * Block + 777);
    read(false);
    // Block 5 is the one on screen: the view fetched a line of it.
    shownLine_ = lineAt(5 * Block + 100);
    std::ignore = text_.fetchLine(shownLine_);
  }

  TextChange read(bool mayReadAppended) {
    const FilePlace place{mayReadAppended};
    const TextChange change = text_.readLines(*disk_.openInChunks(4096), {}, &place);
    EXPECT_TRUE(text_.leftInFile());
    return change;
  }

  std::size_t lineAt(std::uint64_t offset) const {
    const auto starts = referenceLines(disk_.content).starts;
    return static_cast<std::size_t>(std::upper_bound(starts.begin(), starts.end(), offset) -
                                    starts.begin());
  }

  std::vector<std::string> lines() const {
    std::vector<std::string> all;
    for (std::size_t line = 0; line < text_.lineCount(); ++line)
      all.push_back(text_.fetchLine(line));
    return all;
  }

  void rewrite(std::size_t at) { disk_.content[at] = disk_.content[at] == 'x' ? 'y' : 'x'; }

  std::mt19937 random_{32};
  OneFile disk_;
  LogText text_;
  std::size_t shownLine_ = 0;
};

TEST_F(AppendReadTest, AnAppendIsReadFromTheOldLastBlockOn) {
  const std::uint64_t oldSize = disk_.content.size();
  const std::size_t oldLines = text_.lineCount();
  disk_.content += randomLines(random_, 3000);

  const TextChange change = read(true);
  EXPECT_EQ(change.readFrom, oldSize / Block * Block);
  EXPECT_TRUE(change.changed);
  EXPECT_GE(change.firstLine + 1, oldLines) << "only the old last line may have changed";
  EXPECT_EQ(lines(), referenceLines(disk_.content).lines);
}

// Each of the looks must be made: a change it alone can see makes the reload a whole read.
TEST_F(AppendReadTest, AChangeTheLookSeesIsReadWhole) {
  const struct {
    const char* name;
    std::function<void()> change;
  } cases[] = {
      {"the first block rewritten", [&] { rewrite(10); }},
      {"the old last block rewritten", [&] { rewrite(10 * Block + 300); }},
      {"the block on screen rewritten", [&] { rewrite(5 * Block + 2000); }},
      {"cut inside the old last block and grown past the old end",
       [&] { disk_.content.resize(10 * Block + 100); }},
      {"another file under the name, unlike where the look goes",
       [&] {
         disk_.replace(disk_.content);
         rewrite(3 * Block + 500);
       }},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.name);
    disk_.content = randomLines(random_, 10 * Block + 777);
    read(false);
    std::ignore = text_.fetchLine(lineAt(5 * Block + 100));
    each.change();
    disk_.content += randomLines(random_, 3000);

    EXPECT_EQ(read(true).readFrom, 0u);
    EXPECT_EQ(lines(), referenceLines(disk_.content).lines);
  }
}

TEST_F(AppendReadTest, TheForcedReReadReadsWhole) {
  disk_.content += randomLines(random_, 3000);
  EXPECT_EQ(read(false).readFrom, 0u);
  EXPECT_EQ(lines(), referenceLines(disk_.content).lines);
}

// A block rewritten where the look doesn't go, together with an append: the append is read, and
// the rewritten block's lines are never given (the view then asks for a whole read).
TEST_F(AppendReadTest, ARewriteTheLookCantSeeIsNeverGivenAndTheNextWholeReadShowsIt) {
  const std::size_t rewrittenLine = lineAt(3 * Block + 500);
  rewrite(3 * Block + 500);
  disk_.content += randomLines(random_, 3000);

  EXPECT_GT(read(true).readFrom, 0u);
  EXPECT_THROW(text_.fetchLine(rewrittenLine), FileChanged);
  EXPECT_EQ(text_.fetchLine(shownLine_), referenceLines(disk_.content).lines[shownLine_]);
  EXPECT_EQ(text_.fetchLine(text_.lineCount() - 1), referenceLines(disk_.content).lines.back());

  EXPECT_EQ(read(false).readFrom, 0u);
  EXPECT_EQ(lines(), referenceLines(disk_.content).lines);
}

// The byte before the old last block decides whether a line starts at it: a CR there, and the
// append brings an LF right at the block's start only when the old text ended there.
TEST_F(AppendReadTest, ALineBreakAcrossTheOldEndIsJoined) {
  for (const char* end : {"\r", "\n", "a"}) {
    for (const std::size_t size : {3 * Block, 3 * Block + 1, 3 * Block - 1}) {
      SCOPED_TRACE(::testing::Message() << ::testing::PrintToString(std::string(end)) << size);
      disk_.content = std::string(size - 1, 'a') + end;
      read(false);
      disk_.content += "\nneu\r";
      EXPECT_GT(read(true).readFrom, 0u);
      EXPECT_EQ(lines(), referenceLines(disk_.content).lines);
    }
  }
}

}  // namespace
}  // namespace text
