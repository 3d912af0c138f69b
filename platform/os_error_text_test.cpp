/*
 * Checks osErrorText from both sides: codes with a German sentence of their own must give
 * distinct, well-formed ones, and other codes, even numbers that are no errno value, must still
 * give some text.
 */
#include "platform/os_error_text.h"

#include <errno.h>
#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>

namespace platform {
namespace {

TEST(OsErrorTextTest, FileErrorsHaveOwnGermanSentences) {
  // EWOULDBLOCK is left out because it shares EAGAIN's text and would fail the uniqueness check
  // below.
  const int codes[] = {ENOENT, EACCES,    EPERM, EISDIR, ENOTDIR, ELOOP,  ENAMETOOLONG, EMFILE,
                       ENFILE, ENOMEM,    EIO,   EROFS,  ETXTBSY, EAGAIN, EINTR,        ENXIO,
                       ENODEV, EOVERFLOW, EFBIG, EBUSY,  EINVAL,  EFAULT, ESTALE};
  std::set<std::string> texts;
  for (const int code : codes) {
    SCOPED_TRACE(code);
    const std::string text = osErrorText(code);
    // Ends the test on an empty text, on which back() and front() would be undefined.
    ASSERT_GE(text.size(), 2u);
    EXPECT_EQ(text.back(), '.');
    EXPECT_TRUE(std::isupper(static_cast<unsigned char>(text.front())));
    EXPECT_TRUE(texts.insert(text).second) << "two codes read the same: " << text;
  }
  EXPECT_EQ(osErrorText(ENOENT), "Die Datei oder das Verzeichnis existiert nicht.");
  EXPECT_EQ(osErrorText(EWOULDBLOCK), osErrorText(EAGAIN));
}

TEST(OsErrorTextTest, OtherCodesGetTheSystemsTextNeverAnEmptyOne) {
  const int codes[] = {EDOM, ERANGE, ECHILD, 0, -1, 4'711};
  for (const int code : codes) {
    SCOPED_TRACE(code);
    const std::string text = osErrorText(code);
    EXPECT_FALSE(text.empty());
    EXPECT_NE(text, osErrorText(ENOENT));
  }
  EXPECT_NE(osErrorText(EDOM), osErrorText(ERANGE));
}

}  // namespace
}  // namespace platform
