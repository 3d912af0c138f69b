#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace bench {

/// `lines` log lines, each "date time.ms LEVEL" and 3 to 30 words, ended by LF; the same bytes
/// for the same `seed`. A million lines make about 151 MB.
std::string makeLogLines(std::size_t lines, std::uint32_t seed);

/// `lines` lines of `width` characters of words and single spaces, joined with CR LF as a
/// snapshot gives them.
std::string makeLongLines(std::size_t lines, std::size_t width, std::uint32_t seed);

/// The bytes a snapshot of `text` gives: its lines joined with CR LF.
std::string withCrLf(const std::string& text);

}  // namespace bench
