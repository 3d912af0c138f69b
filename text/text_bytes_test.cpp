/*
 * Checks that bytes read the same from memory and from a file, that changed file bytes are
 * refused, and that a text can let its file go. Each test builds both forms from one string, with
 * an in-memory file it can alter afterwards.
 */
#include "text/text_bytes.h"

#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "text/testing/one_file.h"
#include "text/testing/random_bytes.h"

namespace text {
namespace {

// Both forms of the same bytes: held, and left in a file that holds them.
struct BothForms {
  explicit BothForms(std::string bytes) {
    // Set before open(), since the opened file never reads past the size the content had then.
    file.content = bytes;
    held.heldBuffer().reserve(bytes.size());
    held.heldBuffer().append(bytes.data(), bytes.size());
    BlockFingerprints fingerprints;
    fingerprints.append(bytes);
    inFile.leaveInFile(file.open("app.log"), std::move(fingerprints));
  }
  // Declared before inFile, so destroyed after it: the opened file refers back to this object.
  testing::OneFile file;
  TextBytes held;
  TextBytes inFile;
};

TEST(TextBytesTest, BothFormsGiveTheSameBytes) {
  const std::string bytes = testing::randomBytes(3 * FileStore::BlockSize + 17, 5);
  BothForms forms(bytes);
  ASSERT_FALSE(forms.held.inFile());
  ASSERT_TRUE(forms.inFile.inFile());
  EXPECT_EQ(forms.inFile.size(), bytes.size());
  // An empty range, the whole text, three bytes on each side of the first block boundary, and the
  // last byte.
  for (const auto& [offset, length] : {std::pair<std::uint64_t, std::size_t>{0, 0},
                                       {0, bytes.size()},
                                       {FileStore::BlockSize - 3, 6},
                                       {bytes.size() - 1, 1}}) {
    // The leading "x" shows that fetch() appends rather than replaces.
    std::string fetchedHeld = "x", fetchedInFile = "x", buffer;
    forms.held.fetch(offset, length, fetchedHeld);
    forms.inFile.fetch(offset, length, fetchedInFile);
    EXPECT_EQ(fetchedHeld, "x" + bytes.substr(offset, length));
    EXPECT_EQ(fetchedInFile, fetchedHeld);
    EXPECT_EQ(forms.inFile.view(offset, length, buffer), bytes.substr(offset, length));
    EXPECT_EQ(forms.held.view(offset, length, buffer), bytes.substr(offset, length));
  }
  EXPECT_EQ(forms.held.held(), bytes);
  EXPECT_THROW(forms.inFile.held(), std::logic_error);
}

TEST(TextBytesTest, BytesGoneFromTheFileAreNeverGiven) {
  const std::string bytes = testing::randomBytes(2 * FileStore::BlockSize, 6);
  BothForms forms(bytes);
  // One bit flips in the second block while size and identity stay the same, so only the bytes
  // themselves can give the change away.
  forms.file.content[FileStore::BlockSize + 1] ^= 1;
  std::string out = "kept";
  EXPECT_THROW(forms.inFile.fetch(FileStore::BlockSize, 4, out), FileChanged);
  EXPECT_EQ(out, "kept");
  std::string buffer;
  EXPECT_THROW(forms.inFile.view(0, bytes.size(), buffer), FileChanged);
  // The first block is as read.
  forms.inFile.fetch(0, 4, out);
  EXPECT_EQ(out, "kept" + bytes.substr(0, 4));
}

TEST(TextBytesTest, HoldingAgainLetsTheFileGo) {
  BothForms forms("abc\n");
  TextBytes moved = std::move(forms.inFile);
  ASSERT_TRUE(moved.inFile());
  moved.hold();
  EXPECT_FALSE(moved.inFile());
  EXPECT_EQ(moved.size(), 0u);
  // Replaces the "abc\n" held so far with the empty buffer of a text that never held bytes in
  // memory.
  forms.held = std::move(moved);
  EXPECT_EQ(forms.held.held(), "");
}

}  // namespace
}  // namespace text
