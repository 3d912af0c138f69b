// Any bytes, decoded as the screen shows them and copied back as UTF-8, must give the original
// bytes: all of them when they are well-formed UTF-8, and otherwise every well-formed sequence
// as it was and each other byte as the character it stands for alone. Which sequences are
// well-formed is Qt's UTF-8 decoder's word, and what a byte alone stands for is Windows-1252 as
// ICU has it, not ours. Copy goes through the text of the range, as the user's copy does, and the
// bytes decoded piece by piece at sequence boundaries (as a huge line is) read as they do whole.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringDecoder>

#include "shell/text_area/selection.h"
#include "shell/text_area/wrap/byte_decoding.h"
#include "text/log_text.h"

namespace {

[[noreturn]] void fail(const char* what, std::string_view bytes) {
  std::fprintf(stderr, "%s, for %zu bytes\n", what, bytes.size());
  std::abort();
}

void check(bool holds, const char* what, std::string_view bytes) {
  if (!holds)
    fail(what, bytes);
}

std::string utf8Of(const QString& text) {
  const QByteArray bytes = text.toUtf8();
  return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

/// How long a UTF-8 sequence that begins with `lead` says it is: 1 for ASCII, 0 for a byte that
/// can't begin one.
std::size_t declaredLength(unsigned char lead) {
  if (lead < 0x80)
    return 1;
  if ((lead & 0xE0) == 0xC0)
    return 2;
  if ((lead & 0xF0) == 0xE0)
    return 3;
  if ((lead & 0xF8) == 0xF0)
    return 4;
  return 0;
}

/// `bytes` as Qt's UTF-8 decoder reads them, a byte order mark at the start kept as a character.
QString qtDecoded(std::string_view bytes) {
  QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom |
                                                     QStringConverter::Flag::Stateless);
  return decoder(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

/// `bytes` as Windows itself decodes them from its code page 1252 (by ICU's table, through Qt),
/// the five bytes the code page leaves undefined as the C1 controls of their value.
QString windows1252(std::string_view bytes) {
  static QStringDecoder decoder("windows-1252", QStringConverter::Flag::Stateless);
  if (!decoder.isValid())
    std::abort();  // this Qt has no Windows-1252 decoder
  return decoder(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

/// Whether Qt decodes `sequence` as one character that encodes back to the same bytes.
bool qtDecodesAsOneCharacter(std::string_view sequence) {
  const QString decoded = qtDecoded(sequence);
  return decoded.toUcs4().size() == 1 && utf8Of(decoded) == sequence;
}

/// The length of the well-formed sequence at `at`, by Qt's decoder; 0 when there is none.
std::size_t wellFormedAt(std::string_view bytes, std::size_t at) {
  const std::size_t length = declaredLength(static_cast<unsigned char>(bytes[at]));
  if (length < 2 || at + length > bytes.size())
    return 0;
  return qtDecodesAsOneCharacter(bytes.substr(at, length)) ? length : 0;
}

/// What copying `bytes` must give: sequence by sequence, the bytes of each well-formed one, and
/// each other byte as the character it stands for alone (one UTF-16 unit, not a surrogate). Checks
/// our sequence lengths and code points against Qt's on the way.
std::string expectedCopy(std::string_view bytes) {
  std::string expected;
  for (std::size_t at = 0; at < bytes.size();) {
    std::size_t length = wellFormedAt(bytes, at);
    const auto* const p = reinterpret_cast<const unsigned char*>(bytes.data()) + at;
    check(utf8SequenceLength(p, p + (bytes.size() - at)) == static_cast<int>(length),
          "the sequence length differs from Qt's", bytes);
    if (length > 0) {
      expected += bytes.substr(at, length);
      check(utf8CodePoint(p, static_cast<int>(length)) ==
                qtDecoded(bytes.substr(at, length)).toUcs4()[0],
            "the code point differs from Qt's", bytes);
    } else {
      length = 1;
      const QString alone = decodeLogBytes(bytes.substr(at, 1));
      check(alone.size() == 1 && !alone[0].isSurrogate(), "a byte alone isn't one character",
            bytes);
      check(p[0] >= 0x80 || alone[0].unicode() == p[0],
            "an ASCII byte decodes as another character", bytes);
      check(alone == windows1252(bytes.substr(at, 1)),
            "a byte alone decodes otherwise than Windows-1252 does", bytes);
      expected += utf8Of(alone);
    }
    at += length;
  }
  return expected;
}

/// Decoding `bytes` in two pieces split at `at`, appended to what is there, reads as decoding
/// them whole.
void checkPieces(std::string_view bytes, std::size_t at, const QString& whole) {
  QString pieces = QStringLiteral("»");
  appendDecodedLogBytes(bytes.substr(0, at), pieces);
  appendDecodedLogBytes(bytes.substr(at), pieces);
  check(pieces == QStringLiteral("»") + whole, "decoding in pieces differs", bytes);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const QString decoded = decodeLogBytes(bytes);
  const std::string copied = utf8Of(decoded);

  // Well-formed UTF-8 comes back byte for byte; any bytes as their sequences say.
  if (utf8Of(qtDecoded(bytes)) == bytes)
    check(copied == bytes, "well-formed UTF-8 copies back otherwise", bytes);
  check(copied == expectedCopy(bytes), "copies back otherwise than sequence by sequence", bytes);

  // Split before an ASCII byte, no sequence is cut.
  for (std::size_t at = 0; at <= size; at += 1 + at % 5) {
    if (at == size || static_cast<unsigned char>(bytes[at]) < 0x80)
      checkPieces(bytes, at, decoded);
  }

  // The whole text selected and copied: each line as above, lines joined with LF.
  text::LogText text;
  text.assign(bytes);
  Selection all;
  all.selectAll(text);
  std::string lines;
  for (std::size_t line = 0; line < text.lineCount(); ++line) {
    lines += expectedCopy(text.line(line));
    if (line + 1 < text.lineCount() || text.endsWithLineBreak())
      lines += '\n';
  }
  check(utf8Of(all.selectedText(text)) == lines, "copy differs from the lines' bytes", bytes);
  return 0;
}
