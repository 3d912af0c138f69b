#include "platform/line_bytes.h"

#include <cstddef>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Every reload copies and indexes hundreds of MB of log lines, so the search for where a line ends
// looks at 16 bytes a step, for CR and LF at once. When copying, each block is stored whole, then
// the copy moves on to the first CR, LF or NUL in it; whatever the block held after that byte is
// overwritten later.

namespace platform {

const char* copyLineBytes(const char* from, const char* end, char* out) {
  const char* in = from;
#if defined(__SSE2__)
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i nul = _mm_setzero_si128();
  while (end - in >= 16) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), block);
    const __m128i stops =
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(block, cr), _mm_cmpeq_epi8(block, lf)),
                     _mm_cmpeq_epi8(block, nul));
    const auto mask = static_cast<unsigned>(_mm_movemask_epi8(stops));
    if (mask != 0)
      return in + __builtin_ctz(mask);
    in += 16;
    out += 16;
  }
#endif
  for (; in < end; ++in, ++out) {
    const char byte = *in;
    if (byte == '\r' || byte == '\n' || byte == '\0')
      return in;
    *out = byte;
  }
  return in;
}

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

}  // namespace platform
