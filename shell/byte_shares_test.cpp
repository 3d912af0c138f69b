/*
 * Checks that comparing in shares misses no difference and that each share runs once.
 */
#include "shell/byte_shares.h"

#include <string>

#include <gtest/gtest.h>

namespace {

TEST(ByteSharesTest, FindsADifferenceInAnyShare) {
  // 20 MB is worth five shares of 4 MB, if there are that many cores.
  const std::string text(std::size_t{20} << 20, 'x');
  const std::string same = text;
  EXPECT_TRUE(sameBytes(text.data(), same.data(), text.size()));
  EXPECT_TRUE(sameBytes(text.data(), same.data(), 0));
  for (const std::size_t at :
       {std::size_t{0}, text.size() / 4, text.size() / 2, text.size() / 2 - 1, text.size() - 1}) {
    std::string other = text;
    other[at] = 'y';
    EXPECT_FALSE(sameBytes(text.data(), other.data(), text.size())) << "difference at " << at;
  }
}

TEST(ByteSharesTest, RunsEveryShareOnce) {
  std::vector<int> runs(5, 0);
  // Each share writes only its own element, so no lock is needed.
  runShares(5, [&](unsigned share) { ++runs[share]; });
  EXPECT_EQ(runs, std::vector<int>(5, 1));
}

}  // namespace
