#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

/// Bytes asked of read() at once; each chunk is searched for a NUL before the next one is read.
inline constexpr std::size_t ReadChunkBytes = std::size_t{8} << 20;

/// Reads from `descriptor` until `size` bytes are read, the file ends (it shrank), or a chunk held
/// a NUL byte; then the bytes end right after the first NUL. Throws Exception(OutOfMemoryMessage)
/// before allocating more than `memoryBudget` bytes, std::system_error when read() fails.
std::string readFileContent(int descriptor, std::uint64_t size, std::uint64_t memoryBudget);

/// How many bytes a file's content may take: half the available memory, since the text made from
/// it needs as much again; no limit when the available memory is unknown.
std::uint64_t fileContentMemoryBudget();

}  // namespace platform
