#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace platform {

/// Bytes of memory that new allocations can get without swapping: MemAvailable, or where that
/// can't be read, the free memory the kernel reports (which leaves out the page cache).
std::uint64_t availableMemoryBytes();

/// Whether `bytes` of address space could be mapped now (the process's limit on it allowing),
/// looked at by mapping them, never touched, and giving them back at once.
bool addressSpaceFor(std::size_t bytes);

/// The MemAvailable figure of a /proc/meminfo text, in bytes; none when it has no such line.
std::optional<std::uint64_t> parseMemAvailable(std::string_view meminfo);

}  // namespace platform
