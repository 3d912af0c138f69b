#include "shell/text_area/lazy_text_mime_data.h"

#include <sys/resource.h>
#include <unistd.h>

#include <fstream>
#include <new>
#include <string>

#include <gtest/gtest.h>

namespace {

// The address space this process has mapped now, in bytes.
rlim_t mappedNow() {
  std::ifstream status("/proc/self/status");
  for (std::string word; status >> word;) {
    if (word == "VmSize:") {
      rlim_t kilobytes = 0;
      status >> kilobytes;
      return kilobytes * 1024;
    }
  }
  return 0;
}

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

// A text that just fits in memory, pasted: converting it to the bytes another program asks for
// would need more, and Qt would convert it in its clipboard code, where nothing may be thrown.
// It gives nothing, asked for bytes or for text, and nothing is thrown.
TEST(LazyTextMimeDataTest, ATextThatFitsButNotItsBytesGivesNothing) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "a sanitizer's shadow memory doesn't live under a tight address-space limit";
#endif
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        constexpr qsizetype Characters = 100'000'000;  // 200 MB of UTF-16, 300 MB to convert
        LazyTextMimeData data([] { return QString(Characters, u'x'); });
        rlimit limit{};
        ::getrlimit(RLIMIT_AS, &limit);
        limit.rlim_cur = mappedNow() + (rlim_t{260} << 20);
        ::setrlimit(RLIMIT_AS, &limit);
        const bool noBytes = data.data(QStringLiteral("text/plain")).isEmpty();
        const bool noText = data.text().isEmpty();
        ::_exit(noBytes && noText ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

}  // namespace
