/*
 * Checks that the first argument comes back unchanged, or empty when there is none.
 */
#include "platform/command_line.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(CommandLineTest, FirstArgumentIsTakenUnchanged) {
  const char* none[] = {"zeilwacht", nullptr};
  EXPECT_EQ(firstArgument(1, none), "");
  EXPECT_EQ(firstArgument(0, nullptr), "");

  const char* several[] = {"zeilwacht", " ./logs/my app.log ", "second", nullptr};
  EXPECT_EQ(firstArgument(3, several), " ./logs/my app.log ");

  // An empty first argument counts as given: the result is empty, not "second".
  const char* empty[] = {"zeilwacht", "", "second", nullptr};
  EXPECT_EQ(firstArgument(3, empty), "");
}

}  // namespace
}  // namespace platform
