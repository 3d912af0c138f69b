#include "shell/text_area/lazy_text_mime_data.h"

#include <new>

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

// Another program pastes a selection too big to make: it gets nothing, and nothing escapes into
// Qt's clipboard code.
TEST(LazyTextMimeDataTest, AFailureToMakeTheTextGivesNothing) {
  int made = 0;
  LazyTextMimeData data([&]() -> QString {
    ++made;
    throw std::bad_alloc();
  });
  QString text = QStringLiteral("unberührt");
  EXPECT_NO_THROW(text = data.text());
  EXPECT_EQ(text, QString());
  EXPECT_EQ(data.text(), QString());
  EXPECT_EQ(made, 1);
}

}  // namespace
