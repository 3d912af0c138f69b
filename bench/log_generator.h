#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

/// Logs made up for the benchmarks, the same bytes for the same seed.
namespace bench {

/// `lines` log lines, each "date time.ms LEVEL" and 3 to 30 words, ended by LF; the same bytes
/// for the same `seed`. A million lines make about 151 MB.
std::string makeLogLines(std::size_t lines, std::uint32_t seed);

/// The same as makeLogLines with Chinese in place of the words: each line "date time.ms LEVEL "
/// and 3 to 30 words of 1 to 4 of 3,000 ideographs, run together, a comma after some and a full
/// stop at the end, about 98 bytes a line.
std::string makeChineseLogLines(std::size_t lines, std::uint32_t seed);

/// `lines` lines of `width` characters of words and single spaces, each followed by CR LF as a
/// reload shows them.
std::string makeLongLines(std::size_t lines, std::size_t width, std::uint32_t seed);

/// The text a reload of a file that holds `text` shows: its lines, each followed by CR LF.
std::string withCrLf(const std::string& text);

}  // namespace bench
