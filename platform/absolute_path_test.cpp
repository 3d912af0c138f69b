/*
 * Checks the folding against a fixed directory through a table of cases, then the one-argument
 * form against what getcwd() reports.
 */
#include "platform/absolute_path.h"

#include <gtest/gtest.h>
#include <unistd.h>

namespace platform {
namespace {

TEST(AbsolutePathTest, FoldsDotsAgainstTheCurrentDirectory) {
  struct Case {
    const char* path;
    const char* expected;
  };
  // With "../../../../app.log" the first two ".." empty the stack of "home" and "user", and the
  // other two change nothing. "..." is an ordinary name.
  const Case cases[] = {
      {"app.log", "/home/user/app.log"},
      {"./logs/app.log", "/home/user/logs/app.log"},
      {"../other/./app.log", "/home/other/app.log"},
      {"logs//nested/../app.log", "/home/user/logs/app.log"},
      {"../../../../app.log", "/app.log"},
      {"/var/log/../log/./syslog", "/var/log/syslog"},
      {"/var/log/", "/var/log"},
      {"/..", "/"},
      {"", "/home/user"},
      {"...", "/home/user/..."},
  };
  for (const Case& example : cases) {
    SCOPED_TRACE(example.path);
    EXPECT_EQ(absolutePath(example.path, "/home/user"), example.expected);
  }
}

TEST(AbsolutePathTest, UsesTheProcesssCurrentDirectory) {
  char directory[4096];
  ASSERT_NE(getcwd(directory, sizeof directory), nullptr);
  // The directory "a" need not exist, as ".." only drops the segment before it.
  EXPECT_EQ(absolutePath("a/../b.log"), absolutePath("b.log", directory));
  EXPECT_EQ(absolutePath("/x/./y"), "/x/y");
}

}  // namespace
}  // namespace platform
