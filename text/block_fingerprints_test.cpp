/*
 * Checks that block fingerprints depend only on the bytes taken, not on how those were handed
 * over, cut back or grown again. Seeded random contents span several full blocks and a partial
 * one, so both ways of storing a fingerprint are exercised. The set under test is compared with
 * one built by a single append, where firstDifference() giving nullopt means that both are the
 * same.
 */
#include "text/block_fingerprints.h"

#include <random>
#include <string>

#include <gtest/gtest.h>

#include "text/testing/random_bytes.h"

namespace text {
namespace {

constexpr std::size_t Block = BlockFingerprints::BlockSize;

using testing::randomBytes;

BlockFingerprints fingerprintsOf(std::string_view bytes) {
  BlockFingerprints fingerprints;
  fingerprints.append(bytes);
  return fingerprints;
}

// The last block comes out short, since substr stops at the end of `bytes`.
std::string_view blockOf(std::string_view bytes, std::size_t block) {
  return bytes.substr(block * Block, Block);
}

// However a read hands the bytes over, every block has the fingerprint of its bytes, and a block's
// bytes match only their own fingerprint.
TEST(BlockFingerprintsTest, PiecesOfAnySizeFingerprintEachBlockAsItsBytes) {
  const std::string bytes = randomBytes(3 * Block + 1000, 1);
  std::mt19937 random(2);
  BlockFingerprints inPieces;
  for (std::size_t at = 0; at < bytes.size();) {
    // Pieces run from 1 byte to a third of a block, so each full block here is hashed through the
    // streaming state, while fingerprintsOf() hashes full blocks in one call. The comparison below
    // thus holds the two paths to the same result.
    const std::size_t piece = std::min<std::size_t>(bytes.size() - at, random() % (Block / 3) + 1);
    inPieces.append(std::string_view(bytes).substr(at, piece));
    at += piece;
  }
  EXPECT_EQ(inPieces.size(), bytes.size());
  ASSERT_EQ(inPieces.blockCount(), 4u);
  EXPECT_EQ(inPieces.firstDifference(fingerprintsOf(bytes)), std::nullopt);
  for (std::size_t block = 0; block < 4; ++block) {
    EXPECT_TRUE(inPieces.matches(block, blockOf(bytes, block))) << block;
    EXPECT_FALSE(inPieces.matches((block + 1) % 4, blockOf(bytes, block))) << block;
  }
  // The last block matches only what was taken of it: not less, not more.
  EXPECT_FALSE(inPieces.matches(3, blockOf(bytes, 3).substr(0, 999)));
  EXPECT_FALSE(inPieces.matches(3, std::string(blockOf(bytes, 3)) + "xy"));
  // Block 4 is past the last one, so even no bytes at all must not match it.
  EXPECT_FALSE(inPieces.matches(4, ""));
  std::string changed(blockOf(bytes, 1));
  changed[Block / 2] ^= 1;
  EXPECT_FALSE(inPieces.matches(1, changed));
}

// A change is found in the block that holds it, however small, and wherever it lies.
TEST(BlockFingerprintsTest, TheFirstDifferenceIsTheBlockOfTheFirstChange) {
  const std::string bytes = randomBytes(4 * Block + 77, 3);
  const BlockFingerprints read = fingerprintsOf(bytes);
  struct Change {
    const char* name;
    std::string bytes;
    std::optional<std::size_t> firstDifference;
  };
  const auto flipped = [&](std::size_t at) {
    std::string copy = bytes;
    copy[at] ^= 0x20;
    return copy;
  };
  const Change changes[] = {
      {"none", bytes, std::nullopt},
      {"first byte", flipped(0), 0},
      {"a block's last byte", flipped(2 * Block - 1), 1},
      {"a block's first byte", flipped(2 * Block), 2},
      {"the partial block", flipped(4 * Block + 76), 4},
      {"appended to the partial block", bytes + "neu", 4},
      {"appended past a full block", bytes.substr(0, 4 * Block) + "x", 4},
      {"cut inside a block", bytes.substr(0, 3 * Block + 5), 3},
      {"cut at a block's end", bytes.substr(0, 3 * Block), 3},
      {"empty", "", 0},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.name);
    EXPECT_EQ(read.firstDifference(fingerprintsOf(change.bytes)), change.firstDifference);
    // The answer must be the same from either side, whichever content is the shorter.
    EXPECT_EQ(fingerprintsOf(change.bytes).firstDifference(read), change.firstDifference);
  }
}

// Cut back and grown again, the fingerprints are those of a fresh read of the new bytes.
TEST(BlockFingerprintsTest, ATruncatedContentGrowsAsAFreshOne) {
  const std::string bytes = randomBytes(3 * Block + 500, 4);
  // Covers a cut to nothing, inside a block, at a block's end, one byte short, and at the full
  // size, where truncate() returns early and keeps its state.
  for (const std::size_t cut : {std::size_t{0}, std::size_t{10}, Block, 2 * Block + 300,
                                3 * Block + 499, 3 * Block + 500}) {
    SCOPED_TRACE(cut);
    BlockFingerprints fingerprints = fingerprintsOf(bytes);
    // Rounds down to the block's start: a cut at 2 * Block + 300 hands over the 300 bytes kept of
    // block 2.
    const std::size_t blockStart = cut / Block * Block;
    fingerprints.truncate(cut, std::string_view(bytes).substr(blockStart, cut - blockStart));
    EXPECT_EQ(fingerprints.size(), cut);
    // More than a block is added, so the cut block is filled and another started.
    const std::string grown = bytes.substr(0, cut) + randomBytes(Block + 9, 5);
    fingerprints.append(std::string_view(grown).substr(cut));
    EXPECT_EQ(fingerprints.firstDifference(fingerprintsOf(grown)), std::nullopt);
    // The copy must carry the partial block's hash state too, as its last block is always partial
    // here.
    const BlockFingerprints copy = fingerprints;
    EXPECT_TRUE(copy.matches(copy.blockCount() - 1, blockOf(grown, copy.blockCount() - 1)));
  }
}

}  // namespace
}  // namespace text
