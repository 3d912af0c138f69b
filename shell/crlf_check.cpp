#include "shell/crlf_check.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Every reload hands the text area hundreds of MB that are already CR LF; this check runs on all
// of it, so it looks at 16 bytes a step: in a block, the CR positions moved on by one (plus a CR
// that ended the block before) must be exactly the LF positions.

bool lineBreaksAreCrLf(std::string_view text) {
  const char* const bytes = text.data();
  const std::size_t size = text.size();
  bool afterCr = false;
  std::size_t at = 0;
#if defined(__SSE2__)
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i lf = _mm_set1_epi8('\n');
  for (; at + 16 <= size; at += 16) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at));
    const unsigned crs = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, cr)));
    const unsigned lfs = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, lf)));
    if ((((crs << 1) | (afterCr ? 1u : 0u)) & 0xFFFFu) != lfs)
      return false;
    afterCr = (crs & 0x8000u) != 0;
  }
#endif
  for (; at < size; ++at) {
    const bool isLf = bytes[at] == '\n';
    if (isLf != afterCr)
      return false;
    afterCr = bytes[at] == '\r';
  }
  return !afterCr;
}

std::string withCrLfLineBreaks(std::string text) {
  if (lineBreaksAreCrLf(text))
    return text;
  std::string result;
  result.reserve(text.size() + text.size() / 16);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      result += "\r\n";
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
        ++i;
    } else {
      result += c;
    }
  }
  return result;
}
