#include "platform/available_memory.h"

#include <cstddef>
#include <limits>

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(AvailableMemoryTest, ParsesMemAvailableInKibibytes) {
  EXPECT_EQ(parseMemAvailable("MemTotal:       32768000 kB\n"
                              "MemFree:         1000000 kB\n"
                              "MemAvailable:   24231044 kB\n"
                              "Buffers:          123456 kB\n"),
            std::optional<std::uint64_t>(24'231'044ull * 1024));
  EXPECT_EQ(parseMemAvailable("MemAvailable: 0 kB\n"), std::optional<std::uint64_t>(0));
  // Old kernels have no MemAvailable line; the figure is unknown then.
  EXPECT_EQ(parseMemAvailable("MemTotal: 1000 kB\nMemFree: 500 kB\n"), std::nullopt);
  EXPECT_EQ(parseMemAvailable("XMemAvailable: 7 kB\n"), std::nullopt);
  EXPECT_EQ(parseMemAvailable("MemAvailable: kB\n"), std::nullopt);
  EXPECT_EQ(parseMemAvailable(""), std::nullopt);
}

TEST(AvailableMemoryTest, ReadsTheRunningSystem) {
  const std::uint64_t available = availableMemoryBytes();
  EXPECT_GT(available, 0u);
  EXPECT_LT(available, std::numeric_limits<std::uint64_t>::max());
}

// Asked before a big conversion that can't be caught where it is made.
TEST(AvailableMemoryTest, AddressSpaceForTellsWhatCouldBeMappedNow) {
  EXPECT_TRUE(addressSpaceFor(0));
  EXPECT_TRUE(addressSpaceFor(std::size_t{64} << 20));
  EXPECT_FALSE(addressSpaceFor(std::size_t{1} << 62)) << "more than the user address space";
}

}  // namespace
}  // namespace platform
