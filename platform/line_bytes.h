#pragma once

namespace platform {

/// Copies the bytes of [from, end) up to the first CR, LF or NUL to `out`, and returns where the
/// copy stopped: at that byte, or at `end`. Writes nothing outside out[0, end - from), though past
/// the bytes copied it may leave bytes that are not part of the copy.
const char* copyLineBytes(const char* from, const char* end, char* out);

/// The first CR or LF in [from, end), or `end`.
const char* findLineBreak(const char* from, const char* end);

}  // namespace platform
