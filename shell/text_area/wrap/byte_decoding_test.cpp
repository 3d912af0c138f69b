/*
 * Checks the decoder against three references: a hand-written table of byte strings, Qt's own
 * UTF-8 encoder, and Qt's Windows-1252 decoder where there is one. The table holds the edge cases,
 * such as cut, overlong and surrogate sequences, while the loops sweep whole ranges of code points
 * or single bytes. The last tests cover appending to text that already holds something, and the
 * control pictures.
 */
#include "shell/text_area/wrap/byte_decoding.h"

#include <string>

#include <QChar>
#include <QStringDecoder>

#include <gtest/gtest.h>

namespace {

struct DecodingCase {
  const char* name;
  // Built from a literal, so it would end at a zero byte; the overlong NUL is C0 80 and holds
  // none.
  std::string bytes;
  std::u16string text;
};

// Some literals are split because a hex escape takes in every hex digit after it: "\x9C" followed
// by "ber" would swallow the b and the e. Where a sequence fails, its bytes are read one by one:
// after F4 the second byte may be at most 8F, so F4 90 80 80 gives four characters, not one.
const DecodingCase DecodingCases[] = {
    {"empty", "", u""},
    {"ASCII longer than one word", "2026-12-14 14:03:27 INFO Start\tok",
     u"2026-12-14 14:03:27 INFO Start\tok"},
    {"UTF-8 umlauts",
     "M\xC3\xA4rz \xC3\x9C"
     "ber Gr\xC3\xB6\xC3\x9F"
     "e",
     u"März Über Größe"},
    {"Latin-1",
     "M\xE4rz \xDC"
     "ber Gr\xF6\xDF"
     "e",
     u"März Über Größe"},
    {"UTF-8 and Latin-1 in one line", "\xC3\xA4 und \xE4", u"ä und ä"},
    {"Windows-1252 punctuation",
     "\x80 5 \x84"
     "a\x93 \x96 \x85",
     u"€ 5 „a“ – …"},
    {"the five undefined bytes, as Windows decodes them", "\x81\x8D\x8F\x90\x9D",
     u"\u0081\u008D\u008F\u0090\u009D"},
    {"C1 controls in UTF-8", "\xC2\x80\xC2\x85\xC2\x9B\xC2\x9F", u"\u0080\u0085\u009B\u009F"},
    {"an undefined byte beside its control in UTF-8", "\x9D\xC2\x9D", u"\u009D\u009D"},
    {"stray continuation bytes",
     "a\x80\xBF"
     "b",
     u"a€¿b"},
    {"two-byte sequence cut at the end", "abc\xC3", u"abcÃ"},
    {"three-byte sequence cut at the end", "abc\xE2\x82", u"abcâ‚"},
    {"four-byte sequence cut at the end", "\xF0\x9F\x98", u"ðŸ˜"},
    {"sequence cut by an ASCII byte",
     "\xE2\x82"
     "x",
     u"â‚x"},
    {"overlong NUL", "\xC0\x80", u"À€"},
    {"overlong slash in three bytes", "\xE0\x80\xAF", u"à€¯"},
    {"overlong in four bytes", "\xF0\x8F\xBF\xBF", u"ð\u008F¿¿"},
    {"UTF-16 surrogate encoded in UTF-8", "\xED\xA0\x80", u"í\u00A0€"},
    {"beyond U+10FFFF", "\xF4\x90\x80\x80", u"ô\u0090€€"},
    {"bytes never in UTF-8", "\xF5\xFE\xFF", u"õþÿ"},
    {"last code points of each length", "\x7F\xDF\xBF\xEF\xBF\xBD\xF4\x8F\xBF\xBF",
     u"\u007F\u07FF\uFFFD\U0010FFFF"},
    {"highest BMP code point before the surrogates", "\xED\x9F\xBF", u"\uD7FF"},
    {"first three-byte code point, and Devanagari, after E0", "\xE0\xA0\x80\xE0\xA4\xA8",
     u"\u0800\u0928"},
    {"overlong just below U+0800", "\xE0\x9F\xBF", u"\u00E0\u0178\u00BF"},
    {"first code point after ED", "\xED\x80\x80", u"\uD000"},
    {"emoji in four bytes", "ok \xF0\x9F\x98\x80!", u"ok \U0001F600!"},
    {"control characters pass", "\x1B[31m\x07\x7F", u"\x1B[31m\x07\x7F"},
    {"non-ASCII inside an eight-byte word", "abcdefg\xE4hijklmnop", u"abcdefgähijklmnop"},
};

TEST(ByteDecodingTest, DecodesUtf8AndShowsEveryOtherByteAsWindows1252) {
  for (const DecodingCase& example : DecodingCases) {
    SCOPED_TRACE(example.name);
    EXPECT_EQ(decodeLogBytes(example.bytes), QString::fromStdU16String(example.text));
  }
}

TEST(ByteDecodingTest, WellFormedUtf8DecodesAsQtDecodesIt) {
  // Every code point's encoding, each in a line of ASCII so that both paths meet it.
  QString all;
  // Seven shares no factor with 64, so the steps from U+0800 on still meet all 64 values of the
  // last byte.
  for (char32_t code = 1; code <= 0x10FFFF; code += code < 0x800 ? 1 : 7) {
    // A lone surrogate has no well-formed UTF-8 form, so it could not come back the same.
    if (!QChar::isSurrogate(code)) {
      all += QString::fromUcs4(&code, 1) + QStringLiteral(" Zeile ");
    }
  }
  const QByteArray bytes = all.toUtf8();
  EXPECT_EQ(decodeLogBytes(std::string_view(bytes.constData(), bytes.size())), all);
}

// Each byte that begins no UTF-8 sequence alone stands for what Windows-1252 makes of it, the five
// bytes it leaves undefined included, by Qt's own decoder for that code page (ICU's table).
TEST(ByteDecodingTest, EveryByteOutsideUtf8ReadsAsWindows1252DecodesIt) {
  QStringDecoder windows1252("windows-1252");
  if (!windows1252.isValid())
    GTEST_SKIP() << "this Qt has no Windows-1252 decoder";
  // The counter is an int because an unsigned char would wrap to 0 after 0xFF and never end the
  // loop.
  for (int byte = 0x80; byte < 0x100; ++byte) {
    SCOPED_TRACE(byte);
    const char alone = static_cast<char>(byte);
    const QString expected = windows1252(QByteArrayView(&alone, 1));
    ASSERT_EQ(expected.size(), 1);
    EXPECT_EQ(decodeLogBytes(std::string_view(&alone, 1)), expected);
  }
}

TEST(ByteDecodingTest, AppendingKeepsWhatIsThere) {
  QString text = QStringLiteral("Fehler -> ");
  // Nine bytes grow the ten units to 19; seven are written, the emoji taking two, and the text is
  // cut to 17.
  appendDecodedLogBytes("M\xE4rz \xF0\x9F\x98\x80", text);
  EXPECT_EQ(text, QString::fromStdU16String(u"Fehler -> März \U0001F600"));
}

TEST(ControlPictureTest, PicturesTheC0ControlsAndDel) {
  for (char16_t c = 0; c < 0x20; ++c) {
    SCOPED_TRACE(static_cast<int>(c));
    EXPECT_EQ(controlPicture(c), QChar(char16_t(0x2400 + c)));
  }
  EXPECT_EQ(controlPicture(0x7F), QChar(char16_t(0x2421)));
  // Neighbours of both ranges, and U+2400, itself a picture, stay as they are.
  for (const char16_t c : {u' ', u'a', u'~', u'\u0080', u'\u00A0', u'\u2400', u'\uFFFD'}) {
    SCOPED_TRACE(static_cast<int>(c));
    EXPECT_EQ(controlPicture(c), QChar(c));
  }
}

}  // namespace
