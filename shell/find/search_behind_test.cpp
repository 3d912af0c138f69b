#include "shell/find/search_behind.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "platform/file_system.h"
#include "platform/testing/temporary_directory.h"
#include "shell/find/testing/reference_search.h"

// A search beside the window gives what a search in place gives (which stops as TextSearchTest
// shows), and on a file changed under it ends failed, so that the search made again on the text
// read again finds only what the new bytes hold.

namespace {

std::string logLines(std::size_t lines, const std::string& word) {
  std::string bytes;
  for (std::size_t line = 0; line < lines; ++line)
    bytes += "line " + std::to_string(line) + (line % 7 == 0 ? " " + word : "") + "\n";
  return bytes;
}

SearchTally waitFor(const SearchBehind& search) {
  while (!search.ended())
    std::this_thread::yield();
  return search.tally();
}

TEST(SearchBehindThreadsTest, GivesWhatASearchInPlaceGives) {
  text::LogText text;
  text.assign(logLines(200000, "Warnung"));
  const FindQuery query(u"warnung"_qs);
  const FindPosition from{150000, 0};
  const SearchBehind search(text, query, from, FindDirection::Older);
  const SearchTally tally = waitFor(search);
  EXPECT_EQ(search.failure(), nullptr);
  EXPECT_TRUE(tally.complete);
  const SearchTally inPlace = searchText(text, query, from, FindDirection::Older);
  EXPECT_EQ(tally.count, inPlace.count);
  EXPECT_EQ(tally.match, inPlace.match);
  EXPECT_EQ(tally.count, (200000 + 6) / 7);
}

// The window is woken for the match and for the end, not for every chunk between: a text of many
// chunks, a match in the first chunk searched, or none.
TEST(SearchBehindThreadsTest, WakesTheWindowWhenTheMatchIsKnownAndAtTheEnd) {
  text::LogText text;
  text.assign(logLines(200000, "Warnung"));
  ASSERT_GE(text.lineCount() / text.linesPerRead(), 2u);
  for (const auto& [typed, wakes] : {std::pair{u"warnung"_qs, 2}, std::pair{u"fehler"_qs, 1}}) {
    std::atomic<int> woken{0};
    const SearchBehind search(text, FindQuery(typed), {150000, 0}, FindDirection::Older, false, {},
                              [&] { ++woken; });
    const SearchTally tally = waitFor(search);
    EXPECT_TRUE(tally.complete);
    EXPECT_EQ(woken, wakes) << typed.toStdString();
  }
}

TEST(SearchBehindThreadsTest, AFileChangedUnderItEndsItAndTheNewTextIsSearchedAlone) {
  const platform::testing::TemporaryDirectory directory;
  const std::string path = directory.write("app.log", logLines(50000, "alt"));
  const platform::RealFileSystem files;
  const text::FilePlace place;
  text::LogText stored;
  stored.readLines(*files.open(path), {}, &place);
  ASSERT_TRUE(stored.leftInFile());

  // The same length, other bytes: only the blocks' fingerprints tell the file changed.
  directory.write("app.log", logLines(50000, "neu"));
  {
    const SearchBehind search(stored, FindQuery(u"alt"_qs), {40000, 0}, FindDirection::Older);
    waitFor(search);
    ASSERT_NE(search.failure(), nullptr);
    EXPECT_THROW(std::rethrow_exception(search.failure()), text::FileChanged);
  }
  text::LogText reread;
  reread.readLines(*files.open(path), {}, &place);
  for (const QString& word : {u"alt"_qs, u"neu"_qs}) {
    const SearchBehind search(reread, FindQuery(word), {40000, 0}, FindDirection::Older);
    const SearchTally tally = waitFor(search);
    EXPECT_EQ(search.failure(), nullptr);
    EXPECT_EQ(tally.count, referenceSearch(reread, word).size()) << word.toStdString();
  }
}

}  // namespace
