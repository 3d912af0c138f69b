#include "shell/text_area/wrap/shaped_line_counter.h"

#include <random>
#include <string>
#include <utility>
#include <vector>

#include <QFont>
#include <QString>

#include <gtest/gtest.h>

#include "shell/text_area/wrap/word_wrap.h"

namespace {

// A shaped line of words between blanks is counted from its bytes, each run looked up by them once
// met; it must find as many display lines as laying the line out does. Lines of words of letters
// are counted so; those it can't count (digits or spaces measured after a shaped word's letter
// further back, a word wider than the line) are left to laying out.
TEST(ShapedLineCounterTest, ShapedLinesCountedFromTheirBytesAsLaidOut) {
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

}  // namespace
