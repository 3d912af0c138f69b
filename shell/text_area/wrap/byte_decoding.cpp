// Every painted line and every copy goes through the decoder, and a copy can be hundreds of MB, so
// it writes straight into the text's storage: one growth per call, nothing per byte. Most log text
// is ASCII, which is taken eight bytes at a time; the rest is checked against the table of
// well-formed UTF-8 sequences, and any byte that fails it stands for itself in Windows-1252.

#include "shell/text_area/wrap/byte_decoding.h"

#include <cstdint>
#include <cstring>

namespace {

// Windows-1252 for 0x80 to 0x9F; from 0xA0 on it is Latin-1, so the byte is the code point. The
// five bytes it leaves undefined stand for the C1 controls of their value, as Windows itself
// decodes them, so that they copy back as what they were.
constexpr char16_t Windows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

char16_t windows1252(unsigned char byte) {
  return byte >= 0x80 && byte < 0xA0 ? Windows1252High[byte - 0x80] : char16_t{byte};
}

bool isContinuation(unsigned char byte) {
  return (byte & 0xC0) == 0x80;
}

// Writes the code point of the well-formed sequence at `at`, `length` bytes long; returns the
// position after what it wrote.
char16_t* writeSequence(const unsigned char* at, int length, char16_t* out) {
  const char32_t code = utf8CodePoint(at, length);
  if (code < 0x10000) {
    *out++ = static_cast<char16_t>(code);
  } else {
    *out++ = QChar::highSurrogate(code);
    *out++ = QChar::lowSurrogate(code);
  }
  return out;
}

}  // namespace

// The second byte's range depends on the first, which excludes overlong forms,
// UTF-16 surrogates (ED A0..BF) and code points beyond U+10FFFF.
int utf8SequenceLength(const unsigned char* at, const unsigned char* end) {
  const unsigned char lead = at[0];
  const auto available = end - at;
  if (lead >= 0xC2 && lead <= 0xDF) {
    return available >= 2 && isContinuation(at[1]) ? 2 : 0;
  }
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  int length = 0;
  if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    low = lead == 0xE0 ? 0xA0 : 0x80;
    high = lead == 0xED ? 0x9F : 0xBF;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    low = lead == 0xF0 ? 0x90 : 0x80;
    high = lead == 0xF4 ? 0x8F : 0xBF;
  } else {
    return 0;
  }
  if (available < length || at[1] < low || at[1] > high) {
    return 0;
  }
  for (int index = 2; index < length; ++index) {
    if (!isContinuation(at[index])) {
      return 0;
    }
  }
  return length;
}

char32_t utf8CodePoint(const unsigned char* at, int length) {
  char32_t code = at[0] & (0x7F >> length);
  for (int index = 1; index < length; ++index) {
    code = (code << 6) | (at[index] & 0x3F);
  }
  return code;
}

void appendDecodedLogBytes(std::string_view bytes, QString& text) {
  const qsizetype start = text.size();
  // No byte gives more than one UTF-16 unit: only 4-byte sequences give two.
  text.resize(start + static_cast<qsizetype>(bytes.size()));
  char16_t* out = reinterpret_cast<char16_t*>(text.data()) + start;

  const auto* at = reinterpret_cast<const unsigned char*>(bytes.data());
  const auto* end = at + bytes.size();
  while (at < end) {
    std::uint64_t eight;
    if (end - at >= 8 && (std::memcpy(&eight, at, 8), (eight & 0x8080808080808080ULL) == 0)) {
      for (int index = 0; index < 8; ++index) {
        out[index] = at[index];
      }
      at += 8;
      out += 8;
      continue;
    }
    if (*at < 0x80) {
      *out++ = *at++;
      continue;
    }
    // Two- and three-byte sequences, as nearly all text outside ASCII is, decoded here with only
    // the checks they need: a three-byte one's second byte excludes overlong forms after E0 and
    // surrogates after ED.
    const unsigned char lead = *at;
    if (lead >= 0xC2 && lead <= 0xDF && end - at >= 2 && isContinuation(at[1])) {
      *out++ = static_cast<char16_t>((lead & 0x1F) << 6 | (at[1] & 0x3F));
      at += 2;
      continue;
    }
    if (lead >= 0xE0 && lead <= 0xEF && end - at >= 3 && at[1] >= (lead == 0xE0 ? 0xA0 : 0x80) &&
        at[1] <= (lead == 0xED ? 0x9F : 0xBF) && isContinuation(at[2])) {
      *out++ = static_cast<char16_t>((lead & 0x0F) << 12 | (at[1] & 0x3F) << 6 | (at[2] & 0x3F));
      at += 3;
      continue;
    }
    if (const int length = utf8SequenceLength(at, end); length != 0) {
      out = writeSequence(at, length, out);
      at += length;
    } else {
      *out++ = windows1252(*at++);
    }
  }
  text.truncate(out - reinterpret_cast<char16_t*>(text.data()));
}

QString decodeLogBytes(std::string_view bytes) {
  QString text;
  appendDecodedLogBytes(bytes, text);
  return text;
}

QChar controlPicture(char16_t c) {
  if (c < 0x20) {
    return QChar(static_cast<char16_t>(0x2400 + c));
  }
  return QChar(c == 0x7F ? char16_t{0x2421} : c);
}

std::size_t characterBoundaryBefore(std::string_view bytes, std::size_t at) {
  // A sequence can't begin at a continuation byte, so where one begins the decoder takes it whole.
  const auto* const p = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size();
  if (at >= n)
    return n;
  for (std::size_t lead = at; lead > 0 && at - lead < 3;) {
    --lead;
    if (static_cast<std::size_t>(utf8SequenceLength(p + lead, p + n)) > at - lead)
      return lead;
  }
  return at;
}

void advanceToColumn(std::string_view bytes, int target, std::size_t& byte, int& column) {
  const auto* const p = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size();
  while (column < target && byte < n) {
    std::uint64_t eight;
    if (target - column >= 8 && n - byte >= 8 &&
        (std::memcpy(&eight, p + byte, 8), (eight & 0x8080808080808080ULL) == 0)) {
      byte += 8;
      column += 8;
      continue;
    }
    const int sequence = p[byte] < 0x80 ? 1 : utf8SequenceLength(p + byte, p + n);
    const int units = sequence == 4 ? 2 : 1;  // a malformed byte stands for one character
    if (target - column < units)
      return;
    column += units;
    byte += sequence > 0 ? static_cast<std::size_t>(sequence) : 1;
  }
}
