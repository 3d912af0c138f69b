#include "shell/text_area/wrap/character_classes.h"

#include <QFont>
#include <QString>
#include <QStringList>
#include <QTextBoundaryFinder>

#include <gtest/gtest.h>

#include "shell/text_area/wrap/word_wrap.h"

namespace {

// CJK text breaks between any two ideographs, kana or Hangul syllables, but closing punctuation,
// small kana and the prolonged sound mark never begin a display line, and opening punctuation
// never ends one; Latin words beside them still break only after blanks.
TEST(CharacterClassesTest, CjkBreaksBetweenCharactersButNotAtPunctuation) {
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
TEST(CharacterClassesTest, BreakOpportunitiesBesideCjkAgreeWithQtsLineBreaking) {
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

}  // namespace
