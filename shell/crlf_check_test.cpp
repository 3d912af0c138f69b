#include "shell/crlf_check.h"

#include <string>

#include <gtest/gtest.h>

namespace {

TEST(CrLfCheckTest, TellsCrLfTextFromTextWithLoneLineBreaks) {
  struct Case {
    std::string text;
    bool crLf;
  };
  const std::string pad(13, 'x');  // puts what follows across the first 16-byte boundary
  const Case cases[] = {
      {"", true},
      {"a\r\nb\r\n", true},
      {"a\nb", false},
      {"a\rb", false},
      {"a\r", false},
      {"\n", false},
      {"a\n\r", false},
      {"a\r\r\n", false},
      {pad + "ab\r\ncd\r\n" + pad + "\r\n", true},  // CR LF split by the block boundary
      {pad + "ab\r" + "cd", false},                 // lone CR at the block's last byte
      {pad + "abc\n", false},                       // lone LF at the next block's first byte
      {std::string(64, 'x') + "\r\n" + std::string(64, 'y') + "\n", false},
      {std::string(100, 'z') + "\r\n", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(lineBreaksAreCrLf(c.text), c.crLf) << testing::PrintToString(c.text);
  }
}

}  // namespace
