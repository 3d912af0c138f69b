/*
 * Checks that prefaultForWriting keeps the buffer's contents and leaves it writable, for ranges
 * with shifted starts, an empty range and one smaller than a page.
 */
#include "platform/prefault.h"

#include <string>

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(PrefaultTest, LeavesTheMemoryUsableWhateverTheRangesAlignment) {
  std::string buffer(std::size_t{3} << 20, 'x');
  for (std::size_t offset : {std::size_t{0}, std::size_t{1}, std::size_t{4095}}) {
    prefaultForWriting(buffer.data() + offset, buffer.size() - offset - 7);
    EXPECT_EQ(buffer[offset], 'x') << "populating must not change what is there";
    EXPECT_EQ(buffer.back(), 'x');
  }
  prefaultForWriting(buffer.data(), 0);
  prefaultForWriting(buffer.data() + 5, 100);  // inside one page: nothing to do
  // Writes every byte, so a page left unwritable would crash here.
  buffer.assign(buffer.size(), 'y');
  EXPECT_EQ(buffer[12345], 'y');
}

}  // namespace
}  // namespace platform
