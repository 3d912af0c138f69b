#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

/// Where lines end, the one rule every part of the program follows: a line ends at CR LF, at a
/// lone CR or at a lone LF (so LF CR ends a line and then an empty one); a line break at the very
/// end adds no empty line; the text ends at its first NUL byte.
namespace text {

/// A bit for each CR or LF among the `count` bytes (up to 16) from `in`: bit i for in[i].
inline unsigned lineBreaksAmong(const char* in, std::size_t count) {
#if defined(__SSE2__)
  if (count == 16) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(
        _mm_cmpeq_epi8(block, _mm_set1_epi8('\r')), _mm_cmpeq_epi8(block, _mm_set1_epi8('\n')))));
  }
#endif
  unsigned breaks = 0;
  for (std::size_t i = 0; i < count; ++i) {
    if (in[i] == '\r' || in[i] == '\n')
      breaks |= 1u << i;
  }
  return breaks;
}

/// A bit for each CR or LF among the 64 bytes from `in`: bit i for in[i].
inline std::uint64_t lineBreaksAmong64(const char* in) {
#if defined(__SSE2__)
  std::uint64_t breaks = 0;
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i lf = _mm_set1_epi8('\n');
  for (int part = 0; part < 4; ++part) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + part * 16));
    const auto found = static_cast<std::uint64_t>(static_cast<unsigned>(
        _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(block, cr), _mm_cmpeq_epi8(block, lf)))));
    breaks |= found << (part * 16);
  }
  return breaks;
#else
  std::uint64_t breaks = 0;
  for (int part = 0; part < 4; ++part)
    breaks |= std::uint64_t{lineBreaksAmong(in + part * 16, 16)} << (part * 16);
  return breaks;
#endif
}

/// `bytes` up to its first NUL byte.
std::string_view untilNul(std::string_view bytes);

/// A line's bytes without the line break that ends them (CR LF, CR or LF).
inline std::string_view withoutLineBreak(std::string_view line) {
  if (!line.empty() && line.back() == '\n')
    line.remove_suffix(1);
  if (!line.empty() && line.back() == '\r')
    line.remove_suffix(1);
  return line;
}

/// Appends to `starts` (anything with push_back) where each line after a line break in
/// text[from, to) starts. A CR as the last byte is left for later unless `final`, since an LF after
/// it would belong to it. Returns where scanning stopped: `to`, or that CR.
template <typename Starts>
std::uint64_t appendLineStarts(std::string_view text, std::uint64_t from, std::uint64_t to,
                               bool final, Starts& starts) {
  // 64 bytes a step, and every line break among them taken in turn, so a log of short lines
  // costs a few instructions a line and one of long lines a few a step.
  const char* const data = text.data();
  std::uint64_t taken = from;  // line breaks before this are part of one taken already
  for (std::uint64_t block = from; block < to; block += 64) {
    std::uint64_t breaks = 0;
    if (to - block >= 64) {
      breaks = lineBreaksAmong64(data + block);
    } else {
      for (std::uint64_t part = block; part < to; part += 16)
        breaks |=
            std::uint64_t{lineBreaksAmong(
                data + part, static_cast<std::size_t>(std::min<std::uint64_t>(to - part, 16)))}
            << (part - block);
    }
    for (; breaks != 0; breaks &= breaks - 1) {
      std::uint64_t at = block + static_cast<unsigned>(std::countr_zero(breaks));
      if (at < taken)
        continue;  // the LF of a CR LF
      if (data[at] == '\r') {
        if (at + 1 == to) {
          if (!final)
            return at;
        } else if (data[at + 1] == '\n') {
          ++at;
        }
      }
      taken = at + 1;
      starts.push_back(taken);
    }
  }
  return to;
}

}  // namespace text
