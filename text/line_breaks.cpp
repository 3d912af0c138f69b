#include "text/line_breaks.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Every reload indexes what is new of a log of many GB, so the search for where a line ends looks
// at 16 bytes a step, for CR and LF at once.

namespace text {

const char* findLineBreak(const char* from, const char* end) {
  const char* in = from;
#if defined(__SSE2__)
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i lf = _mm_set1_epi8('\n');
  for (; end - in >= 16; in += 16) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
    const auto mask = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(block, cr), _mm_cmpeq_epi8(block, lf))));
    if (mask != 0)
      return in + __builtin_ctz(mask);
  }
#endif
  while (in < end && *in != '\r' && *in != '\n')
    ++in;
  return in;
}

std::string_view untilNul(std::string_view bytes) {
  // An empty view may have no data at all, which memchr must not be given.
  if (bytes.empty())
    return bytes;
  const void* nul = std::memchr(bytes.data(), '\0', bytes.size());
  return nul == nullptr ? bytes : bytes.substr(0, static_cast<const char*>(nul) - bytes.data());
}

}  // namespace text
