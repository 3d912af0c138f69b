#include "shell/find/text_search.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/file_system.h"
#include "platform/testing/string_file.h"
#include "platform/testing/temporary_directory.h"
#include "shell/find/testing/reference_search.h"

// From any place, either way, the match a search finds must be the nearest in the reference's list
// (going round once when there is none on the way) and be numbered as it stands in that list,
// also when the text is searched in many chunks, and on a text whose bytes are left in the file.

namespace {

void expectFindsAsTheReference(const text::LogText& text, const QString& typed,
                               const std::vector<FindPosition>& places,
                               std::size_t linesPerChunk = 0, std::size_t windowBytes = 0) {
  const std::vector<ReferenceMatch> matches = referenceSearch(text, typed);
  const FindQuery query(typed);
  for (const FindPosition from : places) {
    for (const auto& [direction, included] :
         {std::pair{FindDirection::Older, false}, std::pair{FindDirection::Older, true},
          std::pair{FindDirection::Newer, false}}) {
      SCOPED_TRACE(testing::Message() << "from line " << from.line << " column " << from.column
                                      << (direction == FindDirection::Older ? " older" : " newer")
                                      << (included ? ", the start included" : ""));
      const SearchTally tally = searchText(
          text, query, from, direction,
          {.linesPerChunk = linesPerChunk, .windowBytes = windowBytes, .fromIncluded = included});
      EXPECT_TRUE(tally.complete);
      EXPECT_EQ(tally.count, matches.size());
      EXPECT_EQ(tally.searched, text.size());
      EXPECT_EQ(tally.match, referenceMatchFrom(matches, from, direction, included));
    }
  }
}

/// Every place in every line of `text`, and a few past its ends.
std::vector<FindPosition> everyPlace(const text::LogText& text) {
  std::vector<FindPosition> places;
  for (std::size_t line = 0; line <= text.lineCount(); ++line) {
    const int length = static_cast<int>(decodedLine(text, line).size());
    for (int column = 0; column <= length + 1; ++column)
      places.push_back({line, column});
  }
  places.push_back({text.lineCount() + 5, 0});
  return places;
}

TEST(TextSearchTest, FindsTheNearestMatchEitherWayFromAnyPlace) {
  text::LogText text;
  text.assign(
      "abab x ab\nnothing\n\xC3\xA4"
      "ab \xF0\x9F\x98\x80"
      "ab\nab\nAB Ab\n");
  expectFindsAsTheReference(text, u"ab"_qs, everyPlace(text));
  expectFindsAsTheReference(text, u"Ab"_qs, everyPlace(text));
  expectFindsAsTheReference(text, u"ba"_qs, everyPlace(text));
}

TEST(TextSearchTest, WithoutAMatchNothingIsFound) {
  text::LogText text;
  text.assign("one\ntwo\n");
  expectFindsAsTheReference(text, u"three"_qs, everyPlace(text));
  expectFindsAsTheReference(text, u"o\nt"_qs, {{0, 0}, {1, 1}});
  text::LogText empty;
  expectFindsAsTheReference(empty, u"x"_qs, {{0, 0}});
}

/// Lines enough for many chunks, the query's matches in some of them, few or many to a chunk.
std::string manyLines(std::size_t lines) {
  std::string bytes;
  for (std::size_t line = 0; line < lines; ++line) {
    bytes += "2026-12-19 line " + std::to_string(line);
    if (line % 997 == 3 || line == lines - 1)
      bytes += " ERROR disk full";
    if (line % 5003 == 0)
      bytes +=
          " Fehler: Gr\xC3\xB6\xC3\x9F"
          "e error";
    bytes += '\n';
  }
  return bytes;
}

std::vector<FindPosition> someLines(std::size_t lines) {
  std::vector<FindPosition> places;
  for (std::size_t line = 0; line < lines; line += 2311)
    places.push_back({line, 3});
  for (const std::size_t line : {std::size_t{0}, std::size_t{3}, std::size_t{4}, lines - 1, lines})
    places.push_back({line, 0});
  return places;
}

TEST(TextSearchTest, ManyChunksGoInTheOrderOfTheLines) {
  text::LogText text;
  text.assign(manyLines(30000));
  for (const QString& query : {u"error"_qs, u"ERROR"_qs, u"größe"_qs, u"line 29"_qs})
    expectFindsAsTheReference(text, query, someLines(text.lineCount()), 1000);
}

// Lines longer than a window are read and searched a window at a time, beside short ones: matches
// across where windows meet, of ASCII, umlauts and CJK, are found once each; a place in a huge line
// (between a surrogate pair's halves too) and a match far into one are counted out in columns a
// window at a time, also with windows narrower than a character.
TEST(TextSearchTest, HugeLinesAreSearchedAWindowAtATime) {
  std::string bytes = "short Größe line\n";
  for (int line = 0; line < 3; ++line) {
    for (int word = 0; word < 300; ++word)
      bytes += word % 7 == 0    ? "Gr\xC3\xB6\xC3\x9F"
                                  "e "
               : word % 5 == 0  ? "\xE7\xA3\x81\xE7\x9B\x98 "
               : word % 11 == 0 ? "\xF0\x9F\x98\x80"
                                  "ab "
                                : "ab ";
    bytes += "\nshort\n";
  }
  text::LogText text;
  text.assign(bytes);
  std::vector<FindPosition> places = {{0, 0}, {1, 0}, {3, 900}, {5, 0}, {7, 0}};
  const int length = static_cast<int>(decodedLine(text, 1).size());
  for (int column = 0; column <= length + 1; column += 7)
    places.push_back({1, column});
  for (const std::size_t window : {std::size_t{3}, std::size_t{16}, std::size_t{61}}) {
    SCOPED_TRACE(testing::Message() << window << " bytes a window");
    for (const QString& query : {u"größe"_qs, u"磁盘"_qs, u"ab g"_qs, u"b"_qs})
      expectFindsAsTheReference(text, query, places, 2, window);
  }
}

/// Tells the search to stop after `after` chunks; counts what it is told.
class StopAfter : public SearchListener {
 public:
  StopAfter(std::size_t after, std::atomic<bool>& stop) : after_(after), stop_(stop) {}
  void tallied(const SearchTally&) override {
    if (++told_ == after_)
      stop_ = true;
  }
  std::size_t told() const { return told_; }

 private:
  const std::size_t after_;
  std::atomic<bool>& stop_;
  std::size_t told_ = 0;
};

// A search stopped after some chunks and handed its progress goes on from there, searching only
// the chunks left, and ends as a whole search does, either way, wherever it stopped: before it
// found the match wanted, after, and after going round. Progress from another text is not gone
// on from.
TEST(TextSearchTest, AStoppedSearchGoesOnFromWhereItStopped) {
  text::LogText text;
  text.assign(manyLines(30000));
  constexpr std::size_t PerChunk = 1000;
  const std::size_t chunks = (text.lineCount() + PerChunk - 1) / PerChunk;
  const FindPosition from{12345, 3};
  // The last: only in the chunk it starts in, past the start going older, so found by going round
  // the whole text and back into that chunk.
  for (const QString& typed : {u"error"_qs, u"größe"_qs, u"line 2999"_qs, u"line 12500"_qs}) {
    for (const FindDirection direction : {FindDirection::Older, FindDirection::Newer}) {
      const FindQuery query(typed);
      const SearchTally whole =
          searchText(text, query, from, direction, {.linesPerChunk = PerChunk});
      for (const std::size_t after :
           {std::size_t{1}, std::size_t{2}, std::size_t{13}, chunks - 1}) {
        SCOPED_TRACE(testing::Message()
                     << typed.toStdString() << ", stopped after " << after
                     << (direction == FindDirection::Older ? " older" : " newer"));
        std::atomic<bool> stop{false};
        StopAfter stopper(after, stop);
        SearchProgress progress;
        EXPECT_FALSE(searchText(text, query, from, direction,
                                {.listener = &stopper,
                                 .stop = &stop,
                                 .linesPerChunk = PerChunk,
                                 .progress = &progress})
                         .complete);
        EXPECT_EQ(progress.steps, after);
        StopAfter counter(0, stop);
        const SearchTally resumed =
            searchText(text, query, from, direction,
                       {.listener = &counter, .linesPerChunk = PerChunk, .progress = &progress});
        EXPECT_EQ(counter.told(), chunks - after + 1) << "chunks searched again";
        EXPECT_TRUE(resumed.complete);
        EXPECT_EQ(resumed.match, whole.match);
        EXPECT_EQ(resumed.count, whole.count);
        EXPECT_EQ(resumed.searched, whole.searched);
        EXPECT_EQ(resumed.chunks, whole.chunks);
      }
    }
  }
  SearchProgress other;
  other.steps = 3;
  other.counts = {5, 5, 5};
  other.count = 15;
  text::LogText small;
  small.assign("error\nerror\n");
  EXPECT_EQ(
      searchText(small, FindQuery(u"error"_qs), {1, 0}, FindDirection::Older, {.progress = &other})
          .count,
      2u);
}

/// A file in memory that logs, in one list its duplicates share, what is asked of it ahead and
/// what is read.
class ReadAheadFile : public platform::testing::StringFile {
 public:
  struct Ask {
    bool ahead = false;
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
  };
  ReadAheadFile(std::string content, std::shared_ptr<std::vector<Ask>> asked)
      : StringFile(std::move(content), 4096, platform::FileIdentity{1, 2}),
        asked_(std::move(asked)) {}
  std::string readAt(std::uint64_t offset, std::size_t length) override {
    asked_->push_back({false, offset, length});
    return StringFile::readAt(offset, length);
  }
  void willRead(std::uint64_t offset, std::uint64_t length) const override {
    asked_->push_back({true, offset, length});
  }
  std::unique_ptr<OpenFile> duplicate() const override {
    return std::make_unique<ReadAheadFile>(*this);
  }

 private:
  std::shared_ptr<std::vector<Ask>> asked_;
};

// A text left in its file is searched from the disk: the file is asked for each chunk a few
// chunks before the search reads it, in the order the search goes (here older, from the middle,
// round from the end), and so is a count from a changed line on.
TEST(TextSearchTest, TheFileIsAskedForEachChunkBeforeItIsRead) {
  const auto asked = std::make_shared<std::vector<ReadAheadFile::Ask>>();
  ReadAheadFile file(manyLines(400000), asked);
  const text::FilePlace place;
  text::LogText stored;
  stored.readLines(file, {}, &place);
  ASSERT_TRUE(stored.leftInFile());
  // About 500 KB, some four blocks: the block that holds a chunk's middle is read for it alone.
  constexpr std::size_t PerChunk = 20000;
  const std::size_t chunks = (stored.lineCount() + PerChunk - 1) / PerChunk;
  const auto expectAskedAhead = [&](const std::vector<std::size_t>& order) {
    for (std::size_t step = 0; step < order.size(); ++step) {
      const std::uint64_t middle = stored.lineStart(order[step] * PerChunk + PerChunk / 2);
      const auto covers = [&](const ReadAheadFile::Ask& ask) {
        return ask.offset <= middle && middle < ask.offset + ask.length;
      };
      const auto firstRead = std::ranges::find_if(
          *asked, [&](const ReadAheadFile::Ask& ask) { return !ask.ahead && covers(ask); });
      ASSERT_NE(firstRead, asked->end()) << "chunk " << order[step] << " was never read";
      const bool askedBefore = std::any_of(
          asked->begin(), firstRead, [&](const auto& ask) { return ask.ahead && covers(ask); });
      EXPECT_EQ(askedBefore, step >= ChunksReadAhead) << "chunk " << order[step];
    }
  };

  asked->clear();
  const FindQuery query(u"error"_qs);
  searchText(stored, query, {210000, 0}, FindDirection::Older, {.linesPerChunk = PerChunk});
  std::vector<std::size_t> older;
  for (std::size_t step = 0; step < chunks; ++step)
    older.push_back((10 + chunks - step) % chunks);
  expectAskedAhead(older);

  const ChunkCounts kept{PerChunk, std::vector<std::uint64_t>(chunks, 0)};
  asked->clear();
  countFrom(stored, query, kept, 12 * PerChunk);
  expectAskedAhead({12, 13, 14, 15, 16, 17, 18, 19});
}

TEST(TextSearchTest, AStoredTextIsSearchedAsAHeldOne) {
  const platform::testing::TemporaryDirectory directory;
  const std::string path = directory.write("app.log", manyLines(20000));
  const platform::RealFileSystem files;
  const text::FilePlace place;
  text::LogText stored;
  stored.readLines(*files.open(path), {}, &place);
  ASSERT_TRUE(stored.leftInFile());
  expectFindsAsTheReference(stored, u"error"_qs, someLines(stored.lineCount()), 1000);

  // Rewritten in place under the text: the search says so rather than find in new bytes.
  const int file = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(file, 0);
  ASSERT_EQ(::pwrite(file, "#", 1, static_cast<off_t>(stored.size() / 2)), 1);
  ::close(file);
  EXPECT_THROW(searchText(stored, FindQuery(u"error"_qs), {0, 0}, FindDirection::Older),
               text::FileChanged);
}

TEST(TextSearchTest, TellsAsItGoesAndStopsWhenTold) {
  text::LogText text;
  text.assign(manyLines(30000));
  struct Recorder : SearchListener {
    std::vector<SearchTally> told;
    std::atomic<bool>* stopAfterFirst = nullptr;
    void tallied(const SearchTally& tally) override {
      told.push_back(tally);
      if (stopAfterFirst)
        stopAfterFirst->store(true);
    }
  };
  const FindQuery query(u"error"_qs);
  const FindPosition from{text.lineCount() - 1, 0};
  Recorder recorder;
  const SearchTally whole =
      searchText(text, query, from, FindDirection::Older, {&recorder, nullptr, 1000});
  ASSERT_GT(recorder.told.size(), 3u);
  // The match nearest the start (in the last chunk) is told with the first chunk; the count grows.
  ASSERT_TRUE(recorder.told.front().match);
  EXPECT_EQ(recorder.told.front().match->line, whole.match->line);
  EXPECT_EQ(recorder.told.front().match->number, 0u);
  for (std::size_t at = 1; at + 1 < recorder.told.size(); ++at) {
    EXPECT_GE(recorder.told[at].count, recorder.told[at - 1].count);
    EXPECT_GT(recorder.told[at].searched, recorder.told[at - 1].searched);
  }
  EXPECT_EQ(recorder.told.back().count, whole.count);
  EXPECT_TRUE(recorder.told.back().complete);

  std::atomic<bool> stop = false;
  Recorder stopping;
  stopping.stopAfterFirst = &stop;
  const SearchTally stopped =
      searchText(text, query, from, FindDirection::Older, {&stopping, &stop, 1000});
  EXPECT_FALSE(stopped.complete);
  EXPECT_EQ(stopping.told.size(), 1u);
  EXPECT_LT(stopped.searched, text.size());
}

// A text read again after its file changed, as the view has it: the lines before the change's
// first line are as they were. A count that keeps what a complete search counted in the chunks
// wholly before that line must give a whole search's count, chunk by chunk, at every step.
TEST(TextSearchTest, ACountAfterAChangeKeepsOnlyTheChunksBeforeItsFirstLine) {
  struct Case {
    const char* what;
    std::string start;
    /// The file's contents after each change, and the first line each change gives: the line
    /// that holds the last byte the old and the new content share.
    std::vector<std::pair<std::string, std::size_t>> steps;
  };
  const std::string seven = "a error\nb\nc error error\nd\ne\nf error\ng\n";
  const std::vector<Case> cases = {
      {"appends that bring matches or none",
       seven,
       {{seven + "h error\ni\n", 6}, {seven + "h error\ni\nj\n", 8}}},
      {"an append that ends the open last line",
       seven + "h err",
       {{seven + "h error\n", 7}, {seven + "h error\nerror", 7}, {seven + "h error\nerror!\n", 8}}},
      {"CR, then the LF that ends the line break",
       seven + "h error\r",
       {{seven + "h error\r\n", 7}, {seven + "h error\r\nerror\r\n", 7}}},
      {"a rewrite from the first line", seven, {{"error\n" + seven, 0}, {"x\n", 0}}},
      {"a text emptied and filled again", seven, {{"", 0}, {seven, 0}}},
  };
  const platform::testing::TemporaryDirectory directory;
  const platform::RealFileSystem files;
  const FindQuery query(u"error"_qs);
  constexpr std::size_t PerChunk = 3;
  for (const Case& change : cases) {
    SCOPED_TRACE(change.what);
    const std::string path = directory.write("app.log", change.start);
    text::LogText text;
    text.readLines(*files.open(path), {});
    ChunkCounts kept =
        searchText(text, query, {0, 0}, FindDirection::Older, {.linesPerChunk = PerChunk}).chunks;
    for (const auto& [content, firstLine] : change.steps) {
      SCOPED_TRACE(testing::Message() << "to " << content.size() << " bytes");
      directory.write("app.log", content);
      const text::TextChange read = text.readLines(*files.open(path), {});
      ASSERT_TRUE(read.changed);
      ASSERT_EQ(read.firstLine, firstLine);
      const SearchTally counted = countFrom(text, query, kept, read.firstLine);
      const SearchTally whole =
          searchText(text, query, {0, 0}, FindDirection::Older, {.linesPerChunk = PerChunk});
      EXPECT_TRUE(counted.complete);
      EXPECT_EQ(counted.count, referenceSearch(text, u"error"_qs).size());
      EXPECT_EQ(counted.chunks, whole.chunks);
      EXPECT_EQ(counted.searched, text.size());
      EXPECT_FALSE(counted.match);
      kept = counted.chunks;
    }
  }
}

}  // namespace
