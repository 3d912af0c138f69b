#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <deque>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/testing/temporary_directory.h"
#include "text/log_text.h"

// A text left in a real file of a size the window leaves in the file, looked up from three threads
// at once (one through the store's cache, two reading many lines at a time, every block read
// again) while a fourth rewrites the file in place, cuts it and appends to it, each time putting
// the bytes read back. Every line and every byte given is the read's own; anything else is
// FileChanged, never FileUnreadable. At last another file takes the name: the text reads on in the
// file it keeps open, and sees only what is written to that one.

namespace text {
namespace {

constexpr std::size_t LogBytes = (std::size_t{16} << 20) + 12345;

/// The writer: changes the file and puts its bytes back, over and over, until told to stop. Up to
/// 16 pieces rewritten in place stay so for a while, so that a look-up often meets one.
void churn(const std::string& path, const std::string& original, const std::atomic<bool>& stop,
           std::atomic<int>& changes) {
  std::mt19937 random(7);
  const int file = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(file, 0);
  const auto write = [&](const char* bytes, std::size_t from, std::size_t length) {
    ASSERT_EQ(::pwrite(file, bytes, length, static_cast<off_t>(from)),
              static_cast<ssize_t>(length));
  };
  const auto restore = [&](std::size_t from, std::size_t length) {
    write(original.data() + from, from, length);
  };
  std::deque<std::pair<std::size_t, std::size_t>> rewritten;  // where and how long
  while (!stop.load()) {
    const std::size_t at = random() % original.size();
    switch (random() % 4) {
      case 0:
      case 1: {  // rewritten in place, or the oldest rewrite put back
        if (rewritten.size() == 16 || (!rewritten.empty() && random() % 2 == 0)) {
          restore(rewritten.front().first, rewritten.front().second);
          rewritten.pop_front();
          break;
        }
        const std::size_t length = std::min<std::size_t>(1 + random() % 4096, original.size() - at);
        const std::string piece(length, static_cast<char>('A' + random() % 26));
        write(piece.data(), at, length);
        rewritten.emplace_back(at, length);
        break;
      }
      case 2: {  // cut short, then refilled: mostly near the end, now and then anywhere
        const std::size_t cut =
            random() % 64 == 0 ? at : original.size() - 1 - random() % (std::size_t{1} << 18);
        ASSERT_EQ(::ftruncate(file, static_cast<off_t>(cut)), 0);
        restore(cut, original.size() - cut);
        break;
      }
      default: {  // appended to, then cut back
        const std::string more = "Zeile danach\n";
        write(more.data(), original.size(), more.size());
        ASSERT_EQ(::ftruncate(file, static_cast<off_t>(original.size())), 0);
        break;
      }
    }
    changes.fetch_add(1);
  }
  ::close(file);
}

TEST(StoredTextThreadsTest, LinesFetchedWhileTheFileChangesAreTheReadsOwnOrRefused) {
  std::mt19937 random(33);
  // Lines of up to a few hundred bytes, their starts noted as they are made.
  std::vector<std::string> lineTexts;
  std::vector<std::size_t> starts = {0};
  std::string original;
  while (original.size() < LogBytes) {
    lineTexts.push_back("Zeile " + std::to_string(lineTexts.size()) + " " +
                        std::string(random() % 300, static_cast<char>('a' + random() % 26)));
    original += lineTexts.back() + (random() % 2 == 0 ? "\n" : "\r\n");
    starts.push_back(original.size());
  }
  const platform::testing::TemporaryDirectory directory;
  const std::string path = directory.write("app.log", original);
  const platform::RealFileSystem files;
  const FilePlace place;
  LogText text;
  {
    const std::unique_ptr<platform::OpenFile> file = files.open(path);
    text.readLines(*file, {}, &place);
  }
  ASSERT_TRUE(text.leftInFile());
  ASSERT_EQ(text.lineCount(), lineTexts.size());
  const std::size_t lines = text.lineCount();
  const auto startOf = [&](std::size_t line) { return starts[line]; };

  std::atomic<bool> stop = false;
  std::atomic<int> changes = 0;
  std::thread writer(churn, std::cref(path), std::cref(original), std::cref(stop),
                     std::ref(changes));

  // Two threads read many lines at once, as the display-line count does.
  std::atomic<int> wrong = 0;
  std::atomic<int> given = 0;
  std::atomic<int> refused = 0;
  std::atomic<int> unreadable = 0;  // a local file never fails to read
  const auto readMany = [&](unsigned seed) {
    std::mt19937 own(seed);
    std::string buffer;
    for (int round = 0; round < 40; ++round) {
      const std::size_t first = own() % lines;
      const std::size_t end = std::min(lines, first + 1 + own() % (text.linesPerRead() / 4));
      try {
        const std::string_view bytes = text.linesBytes(first, end, buffer);
        const std::size_t from = startOf(first);
        wrong += bytes != std::string_view(original).substr(from, startOf(end) - from);
        ++given;
      } catch (const FileUnreadable&) {
        ++unreadable;
      } catch (const FileChanged&) {
        ++refused;
      }
    }
  };
  std::thread many(readMany, 1u);
  std::thread more(readMany, 2u);
  // This thread looks up single lines and bytes through the store's cache, as painting does.
  for (int round = 0; round < 300; ++round) {
    const std::size_t line = random() % lines;
    try {
      wrong += text.fetchLine(line) != lineTexts[line];
      const std::uint64_t at = random() % text.size();
      const auto length = static_cast<std::size_t>(
          std::min<std::uint64_t>(text.size() - at, random() % (FileStore::BlockSize + 100)));
      std::string out;
      text.fetchBytes(at, length, out);
      wrong += out != original.substr(static_cast<std::size_t>(at), length);
      ++given;
    } catch (const FileUnreadable&) {
      ++unreadable;
    } catch (const FileChanged&) {
      ++refused;
    }
  }
  many.join();
  more.join();
  stop = true;
  writer.join();
  EXPECT_EQ(wrong.load(), 0) << given.load() << " given, " << refused.load() << " refused";
  EXPECT_EQ(unreadable.load(), 0);
  EXPECT_GT(given.load(), 0);
  EXPECT_GT(changes.load(), 0);

  // Every piece put back, another file takes the name and is written: the text gives its bytes
  // from the file it keeps, until that file, under no name now, is rewritten.
  const int kept = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(kept, 0);
  ASSERT_EQ(::pwrite(kept, original.data(), original.size(), 0),
            static_cast<ssize_t>(original.size()));
  directory.write("app.log.neu", std::string(original.size(), 'x'));
  std::filesystem::rename(directory.file("app.log.neu"), path);
  std::string buffer;
  EXPECT_EQ(text.linesBytes(0, lines, buffer), original);
  EXPECT_EQ(text.fetchLine(lines - 1), lineTexts.back());
  ASSERT_EQ(::pwrite(kept, "X", 1, 0), 1);
  EXPECT_THROW(text.linesBytes(0, lines, buffer), FileChanged);
  ::close(kept);
}

}  // namespace
}  // namespace text
