/*
 * Finds a needle in raw bytes by or-ing a mask into each haystack byte before comparing. The
 * constructor prepares the needle's bytes and masks, next() picks likely starts by their first and
 * last byte, and matchesAt() confirms them whole. Without SSE2 the plain loop does it all.
 */
#include "shell/find/byte_matches.h"

#include <bit>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

ByteNeedle::ByteNeedle(std::string_view query, bool ignoreCase)
    : bytes_(query), masks_(query.size(), '\0') {
  for (std::size_t i = 0; i < bytes_.size(); ++i) {
    // Letters alone get the mask: with it on '0' (0x30), the byte 0x10 would match too.
    if (ignoreCase && bytes_[i] >= 'a' && bytes_[i] <= 'z')
      masks_[i] = 0x20;
  }
}

bool ByteNeedle::matchesAt(const char* at) const {
  for (std::size_t i = 0; i < bytes_.size(); ++i) {
    if ((at[i] | masks_[i]) != bytes_[i])
      return false;
  }
  return true;
}

std::size_t ByteNeedle::next(std::string_view haystack, std::size_t from) const {
  const std::size_t n = haystack.size();
  const std::size_t m = bytes_.size();
  if (m == 0 || m > n)
    return n;
  const std::size_t lastStart = n - m;
  const char* const h = haystack.data();
  std::size_t at = from;
#if defined(__SSE2__)
  // Every start whose first and last byte both fit, sixteen starts at a time.
  const __m128i first = _mm_set1_epi8(bytes_.front());
  const __m128i firstMask = _mm_set1_epi8(masks_.front());
  const __m128i last = _mm_set1_epi8(bytes_.back());
  const __m128i lastMask = _mm_set1_epi8(masks_.back());
  // Both loads must stay inside the haystack. With n = 20 and m = 3, lastStart is 17: the round at
  // 0 reads up to byte 17, and starts 16 and 17 are left to the plain loop.
  for (; at + 16 <= lastStart + 1; at += 16) {
    const __m128i starts = _mm_loadu_si128(reinterpret_cast<const __m128i*>(h + at));
    const __m128i ends = _mm_loadu_si128(reinterpret_cast<const __m128i*>(h + at + m - 1));
    const __m128i fit = _mm_and_si128(_mm_cmpeq_epi8(_mm_or_si128(starts, firstMask), first),
                                      _mm_cmpeq_epi8(_mm_or_si128(ends, lastMask), last));
    // Clearing the lowest set bit each time tries starts in ascending order, so the first hit is
    // the earliest.
    for (unsigned bits = static_cast<unsigned>(_mm_movemask_epi8(fit)); bits != 0;
         bits &= bits - 1) {
      const std::size_t start = at + static_cast<std::size_t>(std::countr_zero(bits));
      if (matchesAt(h + start))
        return start;
    }
  }
#endif
  for (; at <= lastStart; ++at) {
    if (matchesAt(h + at))
      return at;
  }
  return n;
}
