#include "shell/text_area/lazy_text_mime_data.h"

#include <gtest/gtest.h>

namespace {

TEST(LazyTextMimeDataTest, MakesTheTextOnlyWhenAskedAndOnlyOnce) {
  int made = 0;
  LazyTextMimeData data([&made] {
    ++made;
    return QStringLiteral("M\u00e4rz \u2400");
  });
  EXPECT_TRUE(data.hasText());
  EXPECT_FALSE(data.produced());
  EXPECT_EQ(made, 0) << "offering the text made it";

  EXPECT_EQ(data.text(), QStringLiteral("M\u00e4rz \u2400"));
  EXPECT_EQ(data.data(QStringLiteral("text/plain")), QByteArray("M\xc3\xa4rz \xe2\x90\x80"));
  EXPECT_TRUE(data.data(QStringLiteral("text/html")).isEmpty());
  EXPECT_EQ(made, 1);
}

}  // namespace
