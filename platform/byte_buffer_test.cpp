#include "platform/byte_buffer.h"

#include <string>
#include <utility>

#include <gtest/gtest.h>

namespace platform {
namespace {

std::string contentOf(const ByteBuffer& buffer) {
  return std::string(buffer.data(), buffer.size());
}

// Growing past small and huge-page sizes moves the bytes with it; nothing is lost or copied wrong.
TEST(ByteBufferTest, KeepsItsBytesWhileGrowingAndShrinking) {
  ByteBuffer buffer;
  std::string expected;
  const std::string block(std::size_t{1} << 20, 'x');
  for (std::size_t round = 0; round < 90; ++round) {
    buffer.reserve(buffer.size() + block.size() + 1);
    buffer.append(block.data(), block.size());
    const char mark = static_cast<char>('a' + round % 26);
    buffer.append(&mark, 1);
    expected += block;
    expected += mark;
  }
  EXPECT_GE(buffer.capacity(), expected.size());
  EXPECT_TRUE(contentOf(buffer) == expected);

  buffer.truncate(10);
  buffer.releaseUnused(1);
  EXPECT_EQ(contentOf(buffer), expected.substr(0, 10));
  EXPECT_EQ(buffer.touched(), 10u);
  buffer.append("yz", 2);
  EXPECT_EQ(contentOf(buffer), expected.substr(0, 10) + "yz");

  ByteBuffer moved(std::move(buffer));
  EXPECT_EQ(contentOf(moved), expected.substr(0, 10) + "yz");
  EXPECT_EQ(buffer.size(), 0u);
  ByteBuffer assigned;
  assigned = std::move(moved);
  EXPECT_EQ(contentOf(assigned), expected.substr(0, 10) + "yz");
}

// An empty text (a default string_view) brings no bytes at all; the sanitizers watch this one.
TEST(ByteBufferTest, AppendingNothingFromNowhereChangesNothing) {
  ByteBuffer buffer;
  buffer.append(nullptr, 0);
  buffer.reserve(16);
  buffer.append("ab", 2);
  buffer.append(nullptr, 0);
  EXPECT_EQ(contentOf(buffer), "ab");
}

}  // namespace
}  // namespace platform
