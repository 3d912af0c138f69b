// What a view does with a failure found where it fetches lines: a file changed asks for a read, a
// file that can't be opened now or memory that runs out is told with its reason; each once.

#include "shell/text_area/file_loss.h"

#include <new>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

TEST(FileLossTest, EachFailureIsToldOnceTheWayItCallsFor) {
  const struct {
    const char* name;
    std::function<int()> work;
    int changes;
    std::string reason;
  } cases[] = {
      {"the file changed", []() -> int { throw text::FileChanged(); }, 1, ""},
      {"the file can't be opened now",
       []() -> int { throw text::FileUnreadable("Datei x kann nicht geöffnet werden. Y"); }, 0,
       "Datei x kann nicht geöffnet werden. Y"},
      {"memory ran out", []() -> int { throw std::bad_alloc(); }, 0, "Zu wenig Arbeitsspeicher"},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.name);
    int changes = 0;
    std::vector<std::string> reasons;
    FileLoss loss([&] { ++changes; },
                  [&](const std::string& reason) { reasons.push_back(reason); });
    EXPECT_EQ(loss.unlessFileChanged(7, [] { return 1; }), 1);
    EXPECT_FALSE(loss.lost());

    EXPECT_EQ(loss.unlessFileChanged(7, each.work), 7);
    EXPECT_EQ(loss.unlessFileChanged(7, each.work), 7);
    EXPECT_TRUE(loss.lost());
    EXPECT_EQ(changes, each.changes);
    EXPECT_EQ(reasons, each.reason.empty() ? std::vector<std::string>{}
                                           : std::vector<std::string>{each.reason});
    EXPECT_TRUE(loss.found());
    EXPECT_FALSE(loss.lost());
  }
}

}  // namespace
