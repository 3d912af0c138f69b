#pragma once

#include <cstdint>
#include <string_view>

/// Where lines end, the one rule every part of the program follows: a line ends at CR LF, at a
/// lone CR or at a lone LF (so LF CR ends a line and then an empty one); a line break at the very
/// end adds no empty line; the text ends at its first NUL byte.
namespace text {

/// The first CR or LF in [from, end), or `end`.
const char* findLineBreak(const char* from, const char* end);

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
  const char* const data = text.data();
  const char* const end = data + to;
  const char* at = data + from;
  while (at < end) {
    at = findLineBreak(at, end);
    if (at == end)
      break;
    if (*at == '\r') {
      if (at + 1 == end && !final)
        break;
      if (at + 1 < end && at[1] == '\n')
        ++at;
    }
    ++at;
    starts.push_back(static_cast<std::uint64_t>(at - data));
  }
  return static_cast<std::uint64_t>(at - data);
}

}  // namespace text
