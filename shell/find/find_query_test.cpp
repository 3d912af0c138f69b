#include "shell/find/find_query.h"

#include <string>
#include <vector>

#include <QChar>

#include <gtest/gtest.h>

#include "shell/find/case_folding.h"
#include "shell/find/testing/reference_search.h"
#include "shell/text_area/wrap/byte_decoding.h"

// Each query is looked for in a text's bytes as the search does, through raw bytes or decoded
// lines, and every match must be the one a plain scan of the decoded lines finds.

namespace {

std::vector<ReferenceMatch> engineMatches(const text::LogText& text, const FindQuery& query) {
  std::vector<ReferenceMatch> matches;
  std::string buffer;
  const std::string_view bytes = text.linesBytes(0, text.lineCount(), buffer);
  std::size_t line = 0;
  query.forEachIn(bytes, [&](ByteSpan span) {
    while (line + 1 < text.lineCount() && text.lineStart(line + 1) <= span.at)
      ++line;
    const std::string_view lineBytes = text.line(line);
    const auto within = static_cast<std::size_t>(span.at - text.lineStart(line));
    EXPECT_LE(within + span.length, lineBytes.size()) << "a match across a line break";
    matches.push_back(
        {line, static_cast<int>(decodeLogBytes(lineBytes.substr(0, within)).size()),
         static_cast<int>(decodeLogBytes(lineBytes.substr(0, within + span.length)).size())});
  });
  return matches;
}

struct Case {
  const char* what;
  std::string text;
  QString query;
  /// How many matches the reference must find, so that no case passes by finding nothing.
  std::size_t expected;
};

QString utf8(const char* text) {
  return QString::fromUtf8(text);
}

std::vector<Case> cases() {
  const std::string plain = "INFO start\nerror: disk full\nWARN Error again\nERROR last\n";
  return {
      {"lower case finds every case", plain, u"error"_qs, 3},
      {"a capital makes case count", plain, u"Error"_qs, 1},
      {"all capitals", plain, u"ERROR"_qs, 1},
      {"a query of one letter", plain, u"r"_qs, 11},
      {"overlapping matches", "aaaa\naa\na\n", u"aa"_qs, 4},
      {"at a line's start and end", "abcab\r\nab\rxab", u"ab"_qs, 4},
      {"never across a line break", "ab\ncd\r\nab\rcd", u"bc"_qs, 0},
      {"a query longer than any line", "short\nlines\n", u"shortlines"_qs, 0},
      {"a line break in the query", "a\nb\n", u"a\nb"_qs, 0},
      {"a tab", "key\tvalue\nkey value\n", u"y\tv"_qs, 1},
      {"a control character",
       std::string("a\x01"
                   "b\na\x02"
                   "b\n"),
       QString(QChar(0x01)), 1},
      {"NUL bytes in a held text", std::string("x\0y\nx\0y", 7), QString::fromLatin1("\0y", 2), 2},
      {"umlauts ignoring case", utf8("Größe GRÖSSE\nÄrger ärger ÄRGER\n").toStdString(),
       utf8("ärger"), 3},
      {"an umlaut's capital makes case count", utf8("Ärger ärger\n").toStdString(), utf8("Ärger"),
       1},
      {"Greek and Cyrillic", utf8("ΣΊΣΥΦΟΣ σίσυφος\nПРИВЕТ привет\n").toStdString(),
       utf8("σίσυφος"), 2},
      {"Cyrillic", utf8("ПРИВЕТ привет\n").toStdString(), utf8("привет"), 2},
      {"CJK", utf8("错误：磁盘已满\n磁盘 磁盘\n").toStdString(), utf8("磁盘"), 3},
      {"characters beyond the BMP", utf8("a😀b😀\n😀\n").toStdString(), utf8("😀"), 3},
      {"Deseret ignoring case", utf8("𐐀𐐨\n").toStdString(), utf8("𐐨"), 2},
      {"an ASCII query on lines beyond ASCII", utf8("Fehler: Größe\nfehler ✓\n").toStdString(),
       u"fehler"_qs, 2},
      {"k and s on ASCII lines alone", "kkk\nsks", u"k"_qs, 4},
      {"KELVIN SIGN folds to k", utf8("\u212Aelvin kelvin\n").toStdString(), u"kelvin"_qs, 2},
      {"LONG S folds to s", utf8("\u017Fs ss\n").toStdString(), u"ss"_qs, 2},
      {"Windows-1252 line",
       "Gr\xF6\xDF"
       "e \x80 5\nGR\xD6\xDF"
       "E\n",
       utf8("größe"), 2},
      {"Windows-1252 euro", "\x80 5\n\xE2\x82\xAC 6\n", utf8("€"), 2},
      {"a stray UTF-8 byte beside a good sequence", "\xC3\xA4\xA4\n", utf8("ä¤"), 1},
      {"malformed sequences stand for themselves", "\xE2\x82 x\n", utf8("â‚ x"), 1},
      {"a lone surrogate matches nothing", utf8("a😀\n").toStdString(), QString(QChar(0xD83D)), 0},
      {"binary pasted", "log\n", QString::fromLatin1("\x89PNG\x1a\x00\xff", 7), 0},
      {"a 10,000-character query", std::string(20000, 'x') + "\n", QString(10000, u'x'), 10001},
  };
}

TEST(FindQueryTest, FindsWhatAPlainScanOfTheDecodedLinesFinds) {
  for (const Case& test : cases()) {
    SCOPED_TRACE(test.what);
    text::LogText text;
    text.assign(test.text);
    const std::vector<ReferenceMatch> expected = referenceSearch(text, test.query);
    EXPECT_EQ(expected.size(), test.expected);
    EXPECT_EQ(engineMatches(text, FindQuery(test.query)), expected);
  }
}

// A line of MBs beyond ASCII is decoded a MiB at a time: matches across where it is cut, right
// before or after it, are found once each.
TEST(FindQueryTest, AHugeLineIsDecodedInPiecesWithoutLosingAMatch) {
  // Four matches end to end around each place a piece may end, ä all around them.
  const std::string word =
      "Gr\xC3\xB6\xC3\x9F"
      "e";
  std::string line;
  for (const std::size_t cut : {std::size_t{1} << 20, std::size_t{2} << 20}) {
    while (line.size() + 2 <= cut - 16)
      line += "\xC3\xA4";
    line.resize(cut - 16, 'x');
    for (int i = 0; i < 4; ++i)
      line += word;
  }
  while (line.size() < (std::size_t{3} << 20))
    line += "\xC3\xA4";
  text::LogText text;
  text.assign(line + "\n");
  const std::vector<ReferenceMatch> expected = referenceSearch(text, utf8("größe"));
  EXPECT_EQ(expected.size(), 8u);
  EXPECT_EQ(engineMatches(text, FindQuery(utf8("größe"))), expected);
}

TEST(FindQueryTest, CaseCountsOnlyForACapital) {
  EXPECT_FALSE(FindQuery(u"error 42 ß"_qs).caseSensitive());
  for (const char* capital : {"Error", "Ärger", "ΣΊΣΥΦΟΣ", "ǅ", "Ⅷ"})
    EXPECT_TRUE(FindQuery(utf8(capital)).caseSensitive()) << capital;
}

// Lines beyond ASCII are left undecoded for an ASCII query ignoring case unless a character beyond
// ASCII folds to one of its letters; the list of those must be Unicode's as Qt knows it.
TEST(FindQueryTest, OnlyTheListedCharactersBeyondAsciiFoldToAscii) {
  std::vector<char32_t> folding;
  for (char32_t code = 0x80; code <= 0x10FFFF; ++code) {
    if (QChar::toCaseFolded(code) < 0x80)
      folding.push_back(code);
  }
  EXPECT_EQ(folding, std::vector<char32_t>(std::begin(case_folding::FoldingToAscii),
                                           std::end(case_folding::FoldingToAscii)));
}

}  // namespace
