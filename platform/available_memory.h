#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace platform {

/// Bytes of memory that new allocations can get without swapping: MemAvailable, or where that
/// can't be read, the free memory the kernel reports (which leaves out the page cache).
std::uint64_t availableMemoryBytes();

/// The MemAvailable figure of a /proc/meminfo text, in bytes; none when it has no such line.
std::optional<std::uint64_t> parseMemAvailable(std::string_view meminfo);

}  // namespace platform
