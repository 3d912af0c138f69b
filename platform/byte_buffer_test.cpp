#include "platform/byte_buffer.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <new>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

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
std::size_t residentBytes(const char* data, std::size_t from, std::size_t to) {
  const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  from = from / page * page;
  std::vector<unsigned char> pages((to - from + page - 1) / page);
  if (pages.empty())
    return 0;
  EXPECT_EQ(::mincore(const_cast<char*>(data) + from, to - from, pages.data()), 0);
  return static_cast<std::size_t>(
             std::count_if(pages.begin(), pages.end(), [](unsigned char p) { return p & 1; })) *
         page;
}

std::size_t residentBytes(const ByteBuffer& buffer, std::size_t from, std::size_t to) {
  return residentBytes(buffer.data(), from, to);
}

// Room for much in fresh memory has its pages taken on the side, a little ahead of the appends and
// no further; the bytes come out as they went in, and the pages taken past the end are given back.
TEST(ByteBufferThreadsTest, TakesPagesJustAheadOfABigFillAndGivesBackThoseItDidNotNeed) {
#ifndef MADV_POPULATE_WRITE
  GTEST_SKIP() << "pages can't be populated here";
#else
  {
    void* probe =
        ::mmap(nullptr, 1 << 16, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(probe, MAP_FAILED);
    const bool supported = ::madvise(probe, 1 << 16, MADV_POPULATE_WRITE) == 0;
    ::munmap(probe, 1 << 16);
    if (!supported)
      GTEST_SKIP() << "this kernel can't populate pages";
  }
  constexpr std::size_t MiB = std::size_t{1} << 20;
  ByteBuffer buffer;
  buffer.reserve(768 * MiB);
  std::string block(MiB, 'x');
  for (int index = 0; index < 8; ++index) {
    block.front() = static_cast<char>('a' + index);
    buffer.append(block.data(), block.size());
  }
  const auto ahead = [&] { return residentBytes(buffer, buffer.size(), buffer.capacity()); };
  for (int wait = 0; wait < 500 && ahead() < PagePopulator::Lead; ++wait)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_GE(ahead(), PagePopulator::Lead) << "no pages taken ahead";
  EXPECT_LE(ahead(), PagePopulator::Lead + 64 * MiB) << "pages taken far ahead";

  for (int index = 8; index < 400; ++index) {
    block.front() = static_cast<char>('a' + index % 26);
    buffer.append(block.data(), block.size());
  }
  for (int index = 0; index < 400; ++index)
    ASSERT_EQ(buffer.data()[index * MiB], 'a' + index % 26) << index;
  EXPECT_EQ(buffer.data()[400 * MiB - 1], 'x');

  buffer.truncate(10 * MiB);
  buffer.releaseUnused(MiB);
  EXPECT_EQ(residentBytes(buffer, buffer.size(), buffer.capacity()), 0u);
  EXPECT_EQ(buffer.data()[9 * MiB], 'a' + 9);
#endif
}

// The thread is only a help: a machine out of threads still reads, with the pages left alone.
// No thread to spare, or no memory even to say what the thread is to run.
TEST(PagePopulatorThreadsTest, WithoutAThreadTakesNoPagesAndStopsAtOnce) {
  constexpr std::size_t Size = std::size_t{64} << 20;
  const std::vector<std::pair<const char*, PagePopulator::StartThread>> failures = {
      {"no thread",
       [](std::function<void()>) -> std::thread {
         throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
       }},
      {"no memory", [](std::function<void()>) -> std::thread { throw std::bad_alloc(); }},
  };
  for (const auto& [name, start] : failures) {
    SCOPED_TRACE(name);
    void* mapped =
        ::mmap(nullptr, Size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(mapped, MAP_FAILED);
    {
      PagePopulator populator(static_cast<char*>(mapped), 0, Size, 0, start);
      populator.written(Size / 2);
      EXPECT_EQ(populator.populatedTo(), 0u);
      populator.stop();
    }
    EXPECT_EQ(residentBytes(static_cast<const char*>(mapped), 0, Size), 0u);
    ::munmap(mapped, Size);
  }
}

}  // namespace platform
