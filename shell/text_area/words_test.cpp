#include "shell/text_area/words.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// The two rules part where a log line mixes names, numbers and signs: a double click keeps to
// the characters of one name, a screen reader's word takes in the separators up to the next.
TEST(WordsTest, ADoubleClicksWordIsANameAScreenReadersRunsToTheNextWord) {
  for (const char16_t c : {u'a', u'Z', u'7', u'_', u'ä', u'ß'})
    EXPECT_TRUE(words::isWordCharacter(QChar(c))) << char(c);
  for (const char16_t c : {u' ', u'-', u'.', u':', u'(', u'\t'})
    EXPECT_FALSE(words::isWordCharacter(QChar(c))) << char(c);

  const QString line = QStringLiteral("  job_id=42: Grüße, 😀x fertig.");
  const struct {
    const char* at;  // the piece the column starts, found in the line
    const char* word;
  } cases[] = {
      {" ", "  "},            // separators that open the line
      {"job", "job_id="},     // one word with its underscore, and the sign after it
      {"42", "42: "},         //
      {"üße", "Grüße, 😀"},    // from inside a word back to its start; a sign is no word's start
      {"fertig", "fertig."},  // the last word takes in what ends the line
  };
  for (const auto& each : cases) {
    const int column = static_cast<int>(line.indexOf(QString::fromUtf8(each.at)));
    ASSERT_GE(column, 0) << each.at;
    const auto [start, end] = words::wordAround(line, column);
    EXPECT_EQ(line.mid(start, end - start).toStdString(), each.word) << "at " << each.at;
  }
}

}  // namespace
