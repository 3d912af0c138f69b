#include "shell/text_area/wrap/word_wrap.h"

#include "shell/text_area/wrap/character_classes.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <string>

#include <QFont>
#include <QGlyphRun>
#include <QTextBoundaryFinder>
#include <QTextLayout>

#include <gtest/gtest.h>

namespace {

// Counting takes a fast path over the bytes; laying out for painting decodes and wraps the
// characters. Both must find the same display lines for any line at any width, in a proportional
// font, with runs of spaces and tabs, words longer than the width and characters that take no
// room.
TEST(WordWrapTest, CountingAgreesWithLayingOut) {
  QFont font(QStringLiteral("Verdana"));
  font.setPixelSize(13);
  // ASCII with blanks, tabs and controls (shown as boxes); then the UTF-8 characters counted
  // from the bytes too: C1 controls, an a-umlaut, a dash, the euro sign, an arrow, CJK ideographs
  // (one beyond the 16 bits of UTF-16), kana with a small one and the prolonged sound mark, CJK
  // punctuation that closes and opens, a Hangul syllable, a fullwidth letter; then what only
  // decoding handles: a byte that isn't UTF-8 (a Windows-1252 letter, drawn without shaping like
  // the above), and what is shaped: a combining accent, a kana voicing mark, an emoji, an Arabic
  // letter.
  std::vector<std::string> alphabet;
  for (const char c : std::string("aaeilmWW.05   \t\x01\x1b\x7f"))
    alphabet.emplace_back(1, c);
  const std::size_t ascii = alphabet.size();
  for (const char* c :
       {"\xc2\x85", "\xc2\x9b", "\xc3\xa4", "\xe2\x80\x94", "\xe2\x82\xac", "\xe2\x86\x92",
        "\xe6\x97\xa5", "\xe4\xb8\xad", "\xe6\x96\x87", "\xf0\xa0\x80\x80", "\xe3\x81\x82",
        "\xe3\x81\x81", "\xe3\x83\xbc", "\xe3\x80\x82", "\xe3\x80\x8c", "\xe3\x80\x8d",
        "\xed\x95\x9c", "\xef\xbc\xa1"})
    alphabet.emplace_back(c);
  const std::size_t common = alphabet.size();
  for (const char* c : {"\xe4", "\xcc\x81", "\xe3\x82\x99", "\xf0\x9f\x98\x80", "\xd8\xa8"})
    alphabet.emplace_back(c);
  std::mt19937 random(11);
  for (int width : {1, 7, 30, 95, 200, 777}) {
    WordWrap wrap(font, width);
    for (int sample = 0; sample < 600; ++sample) {
      std::string line;
      const std::size_t length = random() % 300;
      // Lines of ASCII, lines that also hold the characters counted without decoding, and lines
      // that hold any of them.
      const std::size_t kinds =
          std::vector<std::size_t>{ascii, common, alphabet.size()}[random() % 3];
      for (std::size_t i = 0; i < length; ++i)
        line += alphabet[random() % kinds];
      const WrappedLine layout = wrap.layOut(line);
      EXPECT_EQ(wrap.displayLines(line), layout.partCount())
          << "width " << width << ": " << testing::PrintToString(line);
      if (kinds <= common) {
        EXPECT_FALSE(layout.shaped) << testing::PrintToString(line);
        EXPECT_GT(wrap.countCommonLine(line), 0) << testing::PrintToString(line);
      }
    }
  }
}

// A shaped line of words between blanks is counted from its bytes, each run looked up by them once
// met; it must find as many display lines as laying the line out does. Lines of words of letters
// are counted so; those it can't count (digits or spaces measured after a shaped word's letter
// further back, a word wider than the line) are left to laying out.
TEST(WordWrapTest, ShapedLinesCountedFromTheirBytesAsLaidOut) {
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(13);
  const std::vector<std::string> letters = {"مرحبا", "بالعالم", "שלום", "नमस्ते", "दुनिया",
                                            "สวัสดี",  "Fehler",  "x",    "\xe4"};
  std::vector<std::string> mixed = letters;
  for (const char* other : {"الاتصال،", "👩‍💻", "🇩🇪", "Cafe\xcc\x81", "42", "(3)",
                            "2024-05-01", "\x1b[0m", " \t ", "日本語", "👍🏽", "\x94ok", "\x9d",
                            "\xc2\x9b"
                            "1m",
                            "\xd8\xa8\x07\xd8\xa8"})
    mixed.emplace_back(other);
  const std::vector<std::string> blanks = {" ", " ", " ", "  ", "\t"};
  std::mt19937 random(23);
  for (const auto& [words, least] : {std::pair{letters, 200}, std::pair{mixed, 0}}) {
    for (const int width : {40, 150, 613}) {
      WordWrap wrap(font, width);
      int counted = 0;
      for (int sample = 0; sample < 400; ++sample) {
        std::string line = sample % 3 == 0 ? "2024-05-01 00:00:00.037 WARN  " : "";
        for (int count = 1 + static_cast<int>(random() % 24); count > 0; --count)
          line += words[random() % words.size()] + blanks[random() % blanks.size()];
        const int lines = wrap.countShapedLine(line);
        if (lines == 0)
          continue;
        ++counted;
        EXPECT_EQ(lines, wrap.layOut(line).partCount())
            << "width " << width << ": " << testing::PrintToString(line);
      }
      // At 40 px many words are wider than the line, and such lines are laid out.
      EXPECT_GE(counted, width > 40 ? least : 0) << "width " << width;
    }
  }
}

// A huge line is broken a piece of its bytes at a time and keeps only where its display lines
// begin, decoding a window of them when they are asked for. It must break, measure, hit and step
// exactly as the same line held whole: across the pieces' edges (here a four-byte character
// straddles the first edge at each of its bytes), with tabs, controls, CJK, characters beyond 16
// bits and bytes that aren't UTF-8; and a shaped line, cut into small pieces so that many edges
// fall after a right-to-left word whose digits are measured after its last letter. A shaped line
// with no space to cut it at is held whole.
TEST(WordWrapTest, HugeLinesDecodedAWindowAtATimeWrapAsWhole) {
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(13);
  const std::vector<std::string> common = {"a",
                                           "e",
                                           "W",
                                           "5",
                                           ".",
                                           " ",
                                           " ",
                                           " ",
                                           "\t",
                                           "\x01",
                                           "\xc3\xa4",
                                           "\xe2\x82\xac",
                                           "\xe6\x97\xa5",
                                           "\xe3\x80\x82",
                                           "\xf0\xa0\x80\x80",
                                           "\xe4",
                                           "\x80"};
  // No emoji sequences: after a Devanagari conjunct, Qt finds clusters inside them.
  const std::vector<std::string> words = {
      "مرحبا",  "بالعالم", "خطأ:", "שלום",       "नमस्ते",   "दुनिया", "สวัสดี",    "😀", "Cafe\xcc\x81",
      "Fehler", "42",      "(3)",  "2024-05-01", "日本語", "\t",    "\x1b[0m", "  "};
  constexpr std::size_t PieceEdge = std::size_t{1} << 18;
  std::mt19937 random(5);
  const auto randomText = [&](const std::vector<std::string>& alphabet, std::size_t bytes,
                              const char* separator) {
    std::string text;
    while (text.size() < bytes)
      text += alphabet[random() % alphabet.size()] + separator;
    return text;
  };
  struct HugeLine {
    std::string name;
    std::string bytes;
    std::size_t pieceBytes;
  };
  std::vector<HugeLine> lines;
  for (std::size_t before : {1, 2, 3})
    lines.push_back(
        {"4-byte character straddling the edge after " + std::to_string(before),
         std::string(PieceEdge - before, 'x') + "\xf0\xa0\x80\x80 " + randomText(common, 5000, ""),
         PieceEdge});
  lines.push_back({"common characters", randomText(common, 600000, ""), PieceEdge});
  lines.push_back({"shaped words in small pieces", randomText(words, 30000, " "), 97});
  lines.push_back({"shaped, a right-to-left line", "שלום " + randomText(words, 30000, " "), 61});
  lines.push_back({"shaped, emoji and no strong character in the first piece, then right to left",
                   "😀 42 (3) 😀 - שלום " + randomText(words, 30000, " "), 16});
  lines.push_back(
      {"shaped without a space", randomText({"مرحبا", "42", "नमस्ते", "Fehler"}, 70000, ""), 97});

  for (const int width : {40, 613}) {
    WordWrap whole(font, width);
    for (const auto& [name, line, pieceBytes] : lines) {
      SCOPED_TRACE(name + ", width " + std::to_string(width));
      WordWrap windowed(font, width);
      windowed.setHugeLine(1000, pieceBytes);
      const WrappedLine expected = whole.layOut(line);
      const WrappedLine layout = windowed.layOut(line);
      ASSERT_EQ(layout.starts, expected.starts);
      ASSERT_EQ(layout.length, expected.length);
      EXPECT_EQ(layout.shaped, expected.shaped);
      EXPECT_EQ(layout.rightToLeft, expected.rightToLeft);
      EXPECT_EQ(windowed.displayLines(line), expected.partCount());
      EXPECT_EQ(layout.windowStarts.empty(), name == "shaped without a space");
      for (int part = 0; part < layout.partCount(); ++part)
        ASSERT_EQ(
            layout.partText(part),
            QStringView(expected.text)
                .mid(expected.partBegin(part), expected.partEnd(part) - expected.partBegin(part)))
            << "display line " << part;
      QTextBoundaryFinder boundaries(QTextBoundaryFinder::Grapheme, expected.text);
      for (int sample = 0; sample < 200; ++sample) {
        const int column = static_cast<int>(random() % (expected.length + 1));
        const int part = layout.partOf(column);
        EXPECT_EQ(part, expected.partOf(column));
        EXPECT_EQ(windowed.geometry().xOf(layout, part, column),
                  whole.geometry().xOf(expected, part, column));
        const std::int64_t x = static_cast<std::int64_t>(random() % (width * 64 + 640));
        EXPECT_EQ(windowed.geometry().columnAt(layout, part, x),
                  whole.geometry().columnAt(expected, part, x));
        // The caret only ever stands between clusters.
        boundaries.setPosition(column);
        if (!boundaries.isAtBoundary())
          continue;
        for (const int direction : {-1, 1})
          EXPECT_EQ(layout.nextColumn(column, direction), expected.nextColumn(column, direction))
              << "from " << column;
      }
    }
  }
}

// A line Qt must shape is measured run by run, each run's width remembered; the breaks must be
// where a straightforward wrap puts them, one that shapes each candidate display line whole, in the
// line's direction, and takes the most words that fit. Lines of words of many scripts, some with
// digits and punctuation after a right-to-left word, at widths that fit every word.
TEST(WordWrapTest, ShapedLinesBreakWhereShapingEachDisplayLineWholeWould) {
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(13);
  const QStringList words = {
      QStringLiteral("مرحبا"),      QStringLiteral("بالعالم"),     QStringLiteral("الاتصال،"),
      QStringLiteral("خطأ:"),       QStringLiteral("שלום"),        QStringLiteral("עולם"),
      QStringLiteral("नमस्ते"),       QStringLiteral("दुनिया"),       QStringLiteral("सिंक्रनाइज़"),
      QStringLiteral("สวัสดี"),       QStringLiteral("👩‍💻"), QStringLiteral("🇩🇪"),
      QStringLiteral("Cafe\u0301"), QStringLiteral("Fehler"),      QStringLiteral("42"),
      QStringLiteral("(3)"),        QStringLiteral("2024-05-01"),  QStringLiteral("x")};
  const QFont shapingFont = measuredFont(font);
  const auto shapedWidth = [&](const QString& text, bool rightToLeft) {
    QTextLayout layout(text, shapingFont);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    option.setTextDirection(rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
    layout.setTextOption(option);
    layout.beginLayout();
    const QTextLine line = layout.createLine();
    layout.endLayout();
    return line.naturalTextWidth();
  };
  qreal widest = 0;
  for (const QString& word : words)
    widest = std::max({widest, shapedWidth(word, false), shapedWidth(word, true)});

  std::mt19937 random(17);
  int compared = 0;
  for (int sample = 0; sample < 300; ++sample) {
    const int width = static_cast<int>(std::ceil(widest)) + 1 + static_cast<int>(random() % 300);
    QStringList line;
    for (int count = 2 + static_cast<int>(random() % 20); count > 0; --count)
      line << words[static_cast<qsizetype>(random() % words.size())];
    const QString text = line.join(u' ');
    const bool rightToLeft = text.isRightToLeft();

    // The reference: as many words on each display line as fit when it is shaped whole. Digits
    // and punctuation stay with a shaped word before them, as Qt sets them in its script's font:
    // such a word and what follows it are placed as one.
    QStringList groups;
    int column = 0;
    int shapedLetter = -1;  // where the last word with letters ended, if it was shaped
    for (const QString& word : line) {
      const auto isLetter = [](QChar c) {
        return c.script() != QChar::Script_Common && c.script() != QChar::Script_Inherited;
      };
      const bool letters = std::any_of(word.begin(), word.end(), isLetter);
      if (!letters && shapedLetter >= 0 && column + word.size() - shapedLetter < 64)
        groups.back() += u' ' + word;
      else
        groups << word;
      if (letters) {
        const bool shaped = std::any_of(word.begin(), word.end(),
                                        [](QChar c) { return !isCommonCharacter(c.unicode()); });
        shapedLetter = shaped ? column + static_cast<int>(word.size()) - 1 : -1;
      }
      column += static_cast<int>(word.size()) + 1;
    }
    std::vector<int> expected{0};
    bool nearTheEdge = false;
    bool tooWide = false;
    column = 0;
    QString shown;
    for (const QString& group : groups) {
      const QString longer = shown.isEmpty() ? group : shown + u' ' + group;
      const qreal longerWidth = shapedWidth(longer, rightToLeft);
      nearTheEdge = nearTheEdge || std::abs(longerWidth - width) < 0.5;
      // A group too wide for any display line breaks inside, by clusters: not this comparison.
      tooWide = tooWide || shapedWidth(group, rightToLeft) > width;
      if (!shown.isEmpty() && longerWidth > width) {
        expected.push_back(column);
        shown = group;
      } else {
        shown = longer;
      }
      column += static_cast<int>(group.size()) + 1;
    }
    if (nearTheEdge || tooWide)
      continue;  // where rounding decides, either break is right
    ++compared;
    WordWrap wrap(font, width);
    const std::string bytes = text.toStdString();
    EXPECT_EQ(wrap.layOut(bytes).starts, expected) << "width " << width << ": " << bytes;
    EXPECT_EQ(wrap.displayLines(bytes), static_cast<int>(expected.size())) << bytes;
  }
  EXPECT_GT(compared, 150) << "too many lines ended near the edge to tell";
}

// CJK text breaks between any two ideographs, kana or Hangul syllables, but closing punctuation,
// small kana and the prolonged sound mark never begin a display line, and opening punctuation
// never ends one; Latin words beside them still break only after blanks.
TEST(WordWrapTest, CjkBreaksBetweenCharactersButNotAtPunctuation) {
  QFont font(QStringLiteral("Verdana"));
  font.setPixelSize(13);
  GlyphAdvances advances(font);
  // Ideographs, kana and Hangul all have the same advance in a CJK font; widths are given in it.
  const std::int32_t em = advances.of(U'中');
  ASSERT_EQ(advances.of(U'あ'), em) << "the machine has no CJK font";
  struct Case {
    const char* name;
    const char* bytes;
    int ems;
    QStringList parts;
  };
  for (const Case& c : {
           Case{"Chinese",
                "\xe6\x97\xa5\xe5\xbf\x97\xe6\x96\x87\xe4\xbb\xb6\xe5\xb7\xb2\xe6\x9b\xb4"
                "\xe6\x96\xb0",
                4,
                {"日志文件", "已更新"}},
           Case{"closing punctuation",
                "\xe4\xb8\x80\xe4\xba\x8c\xe4\xb8\x89\xe3\x80\x82\xe5\x9b\x9b\xe4\xba\x94",
                3,
                {"一二", "三。四", "五"}},
           Case{"opening punctuation",
                "\xe4\xb8\x80\xe4\xba\x8c\xe3\x80\x8c\xe4\xb8\x89\xe5\x9b\x9b\xe3\x80\x8d",
                3,
                {"一二", "「三", "四」"}},
           Case{"small kana and the prolonged sound mark",
                "\xe3\x82\xb5\xe3\x83\xbc\xe3\x83\x90\xe3\x83\xbc\xe3\x81\x8c\xe3\x81\xa1\xe3"
                "\x82\x87\xe3\x81\xa3\xe3\x81\xa8",
                3,
                {"サー", "バーが", "ちょっ", "と"}},
           Case{"Hangul",
                "\xec\x84\x9c\xeb\xb2\x84 \xec\x8b\x9c\xec\x9e\x91\xeb\x90\xa8",
                3,
                {"서버 ", "시작됨"}},
           Case{"fullwidth forms",
                "\xef\xbc\xa1\xef\xbc\xa2\xef\xbc\x88\xef\xbc\xa3\xef\xbc\x89",
                3,
                {"ＡＢ", "（Ｃ）"}},
       }) {
    WordWrap wrap(font, c.ems * em / 64);
    const WrappedLine layout = wrap.layOut(c.bytes);
    EXPECT_FALSE(layout.shaped) << c.name;
    QStringList parts;
    for (int part = 0; part < layout.partCount(); ++part)
      parts << layout.text.mid(layout.partBegin(part),
                               layout.partEnd(part) - layout.partBegin(part));
    EXPECT_EQ(parts, c.parts) << c.name;
    EXPECT_EQ(wrap.displayLines(c.bytes), layout.partCount()) << c.name;
  }
  // A Latin word in a Chinese line keeps together, and moves down whole.
  const QString latin = QStringLiteral("timeout");
  WordWrap wrap(font, static_cast<int>((3 * em + advances.of(U'x') * 5) / 64));
  const WrappedLine layout =
      wrap.layOut("\xe8\xbf\x9e\xe6\x8e\xa5\xe8\xb6\x85timeout\xe9\x94\x99\xe8\xaf\xaf");
  ASSERT_EQ(layout.partCount(), 2);
  EXPECT_EQ(layout.text.mid(layout.partBegin(1)), QStringLiteral("timeout错误"));
}

// Beside a CJK character a line may break where Qt's own line breaking, which follows the
// Unicode rules in full, finds a break opportunity; except before small kana and the prolonged
// sound mark, which we keep on the line of the character before (not of a blank), as Japanese
// typesetting's strict rule does; and a tab breaks as a space does. (Between other characters we
// break only after blanks, more rarely than those rules.)
TEST(WordWrapTest, BreakOpportunitiesBesideCjkAgreeWithQtsLineBreaking) {
  const QString cjk = QStringLiteral("日本中字サバがちと한국ぁっょー々。、「」（），！？Ａ");
  const QString alphabet = cjk + QStringLiteral("aZ09.,:;!?%-/()[]'\"→─ \t");
  const QString strict = QStringLiteral("ぁっょー");
  QStringList differ;
  for (const QChar before : alphabet) {
    for (const QChar after : alphabet) {
      if (!cjk.contains(before) && !cjk.contains(after))
        continue;
      const QString pair = QString(before) + after;
      QTextBoundaryFinder finder(QTextBoundaryFinder::Line, QString(pair).replace(u'\t', u' '));
      finder.setPosition(1);
      const bool blank = before == u' ' || before == u'\t';
      const bool expected = finder.isAtBoundary() && (blank || !strict.contains(after));
      if (breaksBetween(before.unicode(), after.unicode()) != expected)
        differ << pair + (expected ? QStringLiteral(" breaks") : QStringLiteral(" keeps"));
    }
  }
  EXPECT_EQ(differ.join(u'|').toStdString(), "");
}

TEST(WordWrapTest, NoDisplayLineIsWiderThanTheWidthUnlessOneCharacterIs) {
  QFont font(QStringLiteral("Verdana"));
  font.setPixelSize(13);
  WordWrap wrap(font, 120);
  const WrappedLine layout = wrap.layOut(
      "Wolkenkratzerfensterputzerin \xc3\xa4rgert sich \xf0\x9f\x98\x80 gr\xc3\xb6\xc3\x9f"
      "er WWWWWWWWWWWWWWWWWWWWWWWWWWW x");
  ASSERT_GT(layout.partCount(), 3);
  for (int part = 0; part < layout.partCount(); ++part) {
    // Blanks at the end may hang past the edge; what is drawn may not.
    int end = layout.partEnd(part);
    while (end > layout.partBegin(part) && layout.text[end - 1] == u' ')
      --end;
    EXPECT_LE(wrap.geometry().xOf(layout, part, end), 120 * 64) << "display line " << part;
    EXPECT_GT(end, layout.partBegin(part)) << "display line " << part;
  }
}

// Shaping joins letters and stacks marks, so a line set as a whole never takes more room than its
// characters set one by one; for joining scripts it takes other glyphs than the isolated ones.
TEST(WordWrapTest, ShapedLinesAreNoWiderThanTheirCharactersOneByOne) {
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(13);
  WordWrap wrap(font, 4000);
  GlyphAdvances advances(font);
  struct Sample {
    const char* name;
    const char* bytes;
    bool joins;
  };
  for (const Sample& sample : {
           Sample{"Arabic",
                  "\xd8\xa8\xd8\xa8\xd8\xa8 \xd9\x84\xd8\xa7 \xd8\xb3\xd9\x84\xd8\xa7\xd9\x85",
                  true},
           Sample{"Hebrew", "\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d 42", false},
           Sample{"Devanagari",
                  "\xe0\xa4\xa8\xe0\xa4\xae\xe0\xa4\xb8\xe0\xa5\x8d\xe0\xa4\xa4\xe0\xa5\x87",
                  false},
           Sample{"combining marks", "x\xcc\xa3\xcc\x81 e\xcc\x81", false},
           Sample{"emoji sequence", "\xf0\x9f\x91\xa9\xe2\x80\x8d\xf0\x9f\x92\xbb", false},
       }) {
    const WrappedLine layout = wrap.layOut(sample.bytes);
    ASSERT_TRUE(layout.shaped) << sample.name;
    ASSERT_EQ(layout.partCount(), 1) << sample.name;
    std::int64_t oneByOne = 0;
    const QList<uint> codePoints = layout.text.toUcs4();
    for (const uint c : codePoints)
      oneByOne += advances.of(c);
    EXPECT_LE(wrap.geometry().shapedPart(layout, 0).lineAt(0).naturalTextWidth() * 64,
              oneByOne + 64)
        << sample.name;
    if (!sample.joins)
      continue;
    // The joined forms are other glyphs than the letters' own.
    const auto glyphsOf = [](const QTextLayout& shaped) {
      QList<quint32> glyphs;
      for (const QGlyphRun& run : shaped.glyphRuns())
        glyphs += run.glyphIndexes();
      return glyphs;
    };
    QList<quint32> isolated;
    for (const uint c : codePoints) {
      QTextLayout alone(QString::fromUcs4(reinterpret_cast<const char32_t*>(&c), 1), font);
      alone.beginLayout();
      alone.createLine();
      alone.endLayout();
      isolated += glyphsOf(alone);
    }
    QList<quint32> shaped = glyphsOf(wrap.geometry().shapedPart(layout, 0));
    std::sort(shaped.begin(), shaped.end());
    std::sort(isolated.begin(), isolated.end());
    EXPECT_NE(shaped, isolated) << sample.name << ": the letters are not joined";
  }
}

// Where runs of both directions meet, one pen position stands for several places, and Qt's own hit
// testing can answer with a place drawn far from it. Clicking where the caret of any place is drawn
// must give a place drawn there too; at a display line's start, that start, though the end of a
// number that begins it, or the blanks that end it, may be drawn at the same spot. Right-to-left
// lines whose display lines begin with neutral characters before a left-to-right letter, with a
// number, or are blanks alone.
TEST(WordWrapTest, HitTestingWhereRunsOfBothDirectionsMeetGivesAPlaceDrawnThere) {
  QFont font(QStringLiteral("DejaVu Sans Mono"));
  font.setPixelSize(9);
  const std::string pounds(5, '\xa3');  // Windows-1252 pound signs, neutral in either direction
  const std::string lines[] = {
      "\xd9\x84\xd8\xa3" + pounds + pounds + pounds + pounds + "H" + pounds + "\x84\xd8\xa3" +
          pounds + "M \xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d " + pounds + "abc " + pounds +
          "12 \xd7\xa9 41 (3) \xd7\xa9\xd7\x9c 42 (3)",
      "\t\t\t\t\t\t\t\t\t\t \xd8\xae\xd8\xb7\xd8\xa3: \t\t\t\t\t\t\t\t\t\t abc"};
  for (const std::string& line : lines) {
    for (int width = 20; width < 400; width += 3) {
      WordWrap wrap(font, width);
      const WrappedLine layout = wrap.layOut(line);
      ASSERT_TRUE(layout.rightToLeft);
      for (int part = 0; part < layout.partCount(); ++part) {
        const int begin = layout.partBegin(part);
        EXPECT_EQ(wrap.geometry().columnAt(layout, part, wrap.geometry().xOf(layout, part, begin)),
                  begin)
            << "width " << width << ", display line " << part;
        for (int column = begin; column < layout.partEnd(part);
             column = layout.nextColumn(column, 1)) {
          const std::int64_t x = wrap.geometry().xOf(layout, part, column);
          EXPECT_EQ(wrap.geometry().xOf(layout, part, wrap.geometry().columnAt(layout, part, x)), x)
              << "width " << width << ", display line " << part << ", column " << column;
        }
      }
    }
  }
}

// Characters that take no room (soft hyphens) are drawn at the same spot as the character after
// them; hit testing there takes the first of those places, so a display line that begins with them
// is found at its start. Every pen position gives a place drawn nearest to it, never one between
// the halves of a surrogate pair (an ideograph beyond 16 bits).
TEST(WordWrapTest, HitTestingTakesTheFirstOfPlacesDrawnAtOneSpot) {
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(13);
  const std::string line = "Fehler: \xc2\xad\xc2\xad\xc2\xad" + std::string(30, 'W') +
                           " \xad\xad\xf0\xa0\x80\x80\xf0\xa0\x80\x80 ab\xc2\xad\xc2\xad" + "cd";
  for (int width = 20; width < 400; width += 7) {
    WordWrap wrap(font, width);
    const WrappedLine layout = wrap.layOut(line);
    ASSERT_FALSE(layout.shaped);
    for (int part = 0; part < layout.partCount(); ++part) {
      const int begin = layout.partBegin(part);
      EXPECT_EQ(wrap.geometry().columnAt(layout, part, wrap.geometry().xOf(layout, part, begin)),
                begin)
          << "width " << width << ", display line " << part;
      const std::int64_t end = wrap.geometry().xOf(layout, part, layout.partEnd(part));
      for (std::int64_t x = -64; x < end + 64; x += 16) {
        const int column = wrap.geometry().columnAt(layout, part, x);
        // The line's end has no character to look at.
        if (column < layout.partEnd(layout.partCount() - 1)) {
          EXPECT_FALSE(layout.at(column).isLowSurrogate())
              << "width " << width << ", display line " << part << ", x " << x;
        }
        // No place of the display line is drawn nearer to x.
        const std::int64_t distance = std::abs(wrap.geometry().xOf(layout, part, column) - x);
        for (int other = begin; other < layout.partEnd(part); other = layout.nextColumn(other, 1))
          EXPECT_LE(distance, std::abs(wrap.geometry().xOf(layout, part, other) - x) + 1)
              << "width " << width << ", display line " << part << ", x " << x;
      }
    }
  }
}

// A line may break between any two CJK characters, but a mark (a tone or voicing mark, an accent)
// stands on the character before it: no display line begins with one, however narrow the lines.
// Nor, where the lines are wide enough for the word, with a joiner after a blank.
TEST(WordWrapTest, NoDisplayLineBeginsWithAMarkAfterACjkCharacter) {
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(13);
  for (const char* line : {"\xe3\x83\x88\xe3\x80\xad\xe3\x83\x88\xe3\x80\xad\xe3\x83\x88",
                           "\xe3\x82\xa2\xe3\x82\x99\xe3\x82\xa4\xe3\x82\x9a\xe3\x82\xa6",
                           "\xe6\x97\xa5\xcc\x81\xe6\x9c\xac\xef\xb8\x80\xe8\xaa\x9e"}) {
    for (int width = 1; width < 60; width += 3) {
      WordWrap wrap(font, width);
      const WrappedLine layout = wrap.layOut(line);
      for (int part = 1; part < layout.partCount(); ++part)
        EXPECT_FALSE(layout.at(layout.partBegin(part)).isMark())
            << testing::PrintToString(line) << " at width " << width << ", display line " << part;
    }
  }
  // Where the word is wider than the line too: the line breaks before the blank a joiner or mark
  // stands on, unless that blank begins the display line.
  for (const char* line : {"Fehler: \xd8\xa8 \xe2\x80\x8d\xf0\x9f\x92\xbb ok",
                           "mmmmmmmmmmmmmmmmmmmmmmmmmmmmmm\xc2\xbb \xe2\x80\x8d\xf0\x9f\x92\xbb"
                           "0\xc3\xb5",
                           "Wort \xcc\x81x \xd8\xa8\xd8\xa8 \xe2\x80\x8c\xd8\xa8"}) {
    for (int width = 24; width < 400; width += 3) {
      WordWrap wrap(font, width);
      const WrappedLine layout = wrap.layOut(line);
      for (int part = 1; part < layout.partCount(); ++part) {
        const QChar first = layout.at(layout.partBegin(part));
        EXPECT_FALSE(first == QChar(0x200d) || first == QChar(0x200c) || first.isMark())
            << testing::PrintToString(line) << " at width " << width << ", display line " << part;
      }
      EXPECT_EQ(wrap.displayLines(line), layout.partCount())
          << testing::PrintToString(line) << " at width " << width;
    }
  }
}

}  // namespace
