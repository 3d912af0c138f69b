#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/file_system.h"

namespace text {

/// Bytes looked at from each end of a file to estimate how many lines it has.
inline constexpr std::size_t LineSampleBytes = std::size_t{256} << 10;

/// About how many lines bytes [from, to) of `file` hold (its text ends at the first NUL; a line
/// cut at either end counts): exact up to 2 × LineSampleBytes; beyond, the size at the denser of
/// its first and last LineSampleBytes, so a log whose lines grew shorter is not taken for one of
/// long lines. Throws what reading throws.
std::uint64_t estimateLineCount(platform::OpenFile& file, std::uint64_t from, std::uint64_t to);

}  // namespace text
