#pragma once

#include <cstddef>
#include <string_view>

#include <QChar>
#include <QString>

// A log's bytes are text in whatever encoding its writer used: mostly UTF-8, often enough a legacy
// single-byte one. Windows-1252 is the legacy encoding the logs we follow come from, and a superset
// of Latin-1 in the printable range, so it is the one that reads right where UTF-8 doesn't.

/// `bytes` as text: UTF-8 where the bytes are well-formed UTF-8, and each byte that isn't part of a
/// well-formed sequence (a stray continuation byte, a truncated, overlong or surrogate sequence, or
/// one beyond U+10FFFF) as the Windows-1252 character it stands for, the five bytes Windows-1252
/// leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) as the C1 controls U+0081, U+008D, U+008F,
/// U+0090 and U+009D, as Windows decodes them. Control characters pass unchanged. Copying gives
/// these characters, as UTF-16, not the original bytes.
QString decodeLogBytes(std::string_view bytes);

/// The length of the well-formed UTF-8 sequence at `at` (2 to 4 bytes, all before `end`), or 0
/// when the byte there doesn't begin one; ASCII bytes give 0 too.
int utf8SequenceLength(const unsigned char* at, const unsigned char* end);
/// The code point of the well-formed UTF-8 sequence of `length` bytes at `at`.
char32_t utf8CodePoint(const unsigned char* at, int length);

/// The code point of the well-formed character at `p[at]`, of the `n` bytes at `p`.
inline char32_t codePointAt(const unsigned char* p, std::size_t at, std::size_t n) {
  return p[at] < 0x80 ? p[at] : utf8CodePoint(p + at, utf8SequenceLength(p + at, p + n));
}

/// Where `bytes` may be cut near `at`, at or before it: not inside a well-formed UTF-8 sequence.
std::size_t characterBoundaryBefore(std::string_view bytes, std::size_t at);

/// Moves `byte` on through `bytes` until `column` (UTF-16 units decoded from them) reaches
/// `target`; it stops short at the end of `bytes`, and before a character that would take it past
/// `target` (a surrogate pair whose halves `target` falls between).
void advanceToColumn(std::string_view bytes, int target, std::size_t& byte, int& column);

/// Appends what decodeLogBytes gives for `bytes` to `text`, growing it at most once.
void appendDecodedLogBytes(std::string_view bytes, QString& text);

/// The control picture for the C0 control or DEL `c`: U+2400 + `c`, U+2421 for DEL. Any other `c`
/// comes back unchanged. The title bar shows controls so; the text area draws its own boxes.
QChar controlPicture(char16_t c);
