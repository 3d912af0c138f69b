#include "shell/text_area/wrap/shaped_run_breaker.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include <QFont>
#include <QString>
#include <QStringList>
#include <QTextLayout>

#include <gtest/gtest.h>

#include "shell/text_area/wrap/character_classes.h"
#include "shell/text_area/wrap/word_wrap.h"

namespace {

// A line Qt must shape is measured run by run, each run's width remembered; the breaks must be
// where a straightforward wrap puts them, one that shapes each candidate display line whole, in the
// line's direction, and takes the most words that fit. Lines of words of many scripts, some with
// digits and punctuation after a right-to-left word, at widths that fit every word.
TEST(ShapedRunBreakerTest, ShapedLinesBreakWhereShapingEachDisplayLineWholeWould) {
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

}  // namespace
