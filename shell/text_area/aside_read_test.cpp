// A read beside the window: while it goes on, events run and the text area shows what it had;
// the next setLinesText makes what was read the content, or fails as the read did.

#include "shell/text_area/aside_read.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <new>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include <QApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include "platform/exception.h"
#include "platform/testing/string_file.h"
#include "shell/text_area/memo.h"

namespace {

std::string numberedLines(int count, const std::string& word) {
  std::string text;
  for (int i = 1; i <= count; ++i)
    text += word + " " + std::to_string(i) + "\r\n";
  return text;
}

// A file of some MiB whose read waits until it is let go; it may fail when it is.
class GatedFile : public platform::testing::StringFile {
 public:
  explicit GatedFile(std::string content) : StringFile(std::move(content), 65536) {}
  void read(platform::ContentSink& sink) override {
    readOn = std::this_thread::get_id();
    ioClassOfReader = static_cast<int>(::syscall(SYS_ioprio_get, 1, 0)) >> 13;
    while (!open)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (!failure.empty())
      throw platform::Exception(failure);
    StringFile::read(sink);
  }
  std::atomic<bool> open = false;
  std::string failure;
  std::atomic<std::thread::id> readOn{};
  int ioClassOfReader = -1;
};

class AsideReadThreadsTest : public testing::Test {
 protected:
  AsideReadThreadsTest() {
    memo_.resize(793, 481);
    memo_.show();
    memo_.setReadOnly(true);
    platform::testing::StringFile first(numberedLines(100, "alt"));
    memo_.setLinesText(first);
    QApplication::processEvents();
  }

  // What the events that run during the read see; they let the read go on.
  void openDuringTheRead(GatedFile& file) {
    QTimer::singleShot(0, &memo_, [&] {
      shownDuringRead_ = memo_.text();
      file.open = true;
    });
  }

  Memo memo_;
  std::string shownDuringRead_;
};

TEST_F(AsideReadThreadsTest, EventsRunWhileTheReadGoesOnAndTheTextShownStaysUntilItIsSet) {
  const std::string newer = numberedLines(200'000, "neu");
  ASSERT_GE(newer.size(), Memo::ReadAsideFrom);
  GatedFile file(newer);
  openDuringTheRead(file);

  memo_.readAside(file);
  EXPECT_EQ(shownDuringRead_, numberedLines(100, "alt"));
  EXPECT_NE(file.readOn.load(), std::this_thread::get_id()) << "read on the window's thread";
  EXPECT_EQ(memo_.text(), numberedLines(100, "alt"));

  memo_.clear();
  memo_.setLinesText(file);
  EXPECT_EQ(memo_.text(), newer);
  EXPECT_EQ(memo_.lineCount(), 200'000);
}

TEST_F(AsideReadThreadsTest, AReadThatFailsBesideTheWindowFailsSettingTheLines) {
  GatedFile file(numberedLines(200'000, "neu"));
  file.failure = "Datei x kann nicht gelesen werden. E/A-Fehler";
  openDuringTheRead(file);

  memo_.readAside(file);
  memo_.clear();
  try {
    memo_.setLinesText(file);
    ADD_FAILURE() << "no error";
  } catch (const platform::Exception& error) {
    EXPECT_STREQ(error.what(), "Datei x kann nicht gelesen werden. E/A-Fehler");
  }
}

TEST_F(AsideReadThreadsTest, LinesTheViewCantNumberAreRefusedAsWhenReadInPlace) {
  Memo small(nullptr, 1000);
  small.setReadOnly(true);
  GatedFile file(numberedLines(200'000, "neu"));
  file.open = true;

  small.readAside(file);
  small.clear();
  EXPECT_THROW(small.setLinesText(file), platform::Exception);
  EXPECT_EQ(small.text(), "");
}

// A read that takes time tells how far it has come, while it goes on, and that it ended.
TEST_F(AsideReadThreadsTest, AReadThatTakesTimeTellsHowFarItHasComeAndThatItEnded) {
  GatedFile file(numberedLines(200'000, "neu"));
  std::vector<int> told;
  bool ended = false;
  QObject::connect(&memo_, &Memo::readingGoesOn, [&](int permille) {
    EXPECT_FALSE(ended);
    told.push_back(permille);
    file.open = true;
  });
  QObject::connect(&memo_, &Memo::readingEnded, [&] { ended = true; });
  memo_.setProgressAfter(0);

  memo_.readAside(file);
  ASSERT_FALSE(told.empty());
  EXPECT_GE(told.front(), 0);
  EXPECT_LE(told.back(), 1000);
  EXPECT_TRUE(ended);

  // A quick read says nothing.
  told.clear();
  ended = false;
  memo_.setProgressAfter(60'000);
  GatedFile quick(numberedLines(200'000, "neu"));
  quick.open = true;
  memo_.readAside(quick);
  EXPECT_TRUE(told.empty());
  EXPECT_FALSE(ended);
}

// The forced re-read only confirms what is shown: its thread reads at the idle I/O class.
TEST_F(AsideReadThreadsTest, AGentleReadReadsAtTheIdleIoClass) {
  bool idleIoAllowed = false;
  std::thread([&] { idleIoAllowed = ::syscall(SYS_ioprio_set, 1, 0, 3 << 13) == 0; }).join();
  if (!idleIoAllowed)
    GTEST_SKIP() << "this system lets no thread take the idle I/O class";
  for (const bool gentle : {false, true}) {
    GatedFile file(numberedLines(200'000, "neu"));
    file.open = true;
    memo_.readAside(file, nullptr, gentle);
    EXPECT_EQ(file.ioClassOfReader == 3, gentle) << file.ioClassOfReader;
  }
}

// No thread to spare, or no memory even to say what the reader is to run: the read is made here.
TEST_F(AsideReadThreadsTest, AReaderThatCantStartLeavesTheReadToTheWindowsThread) {
  const std::vector<std::pair<const char*, spread_count::StartThread>> failures = {
      {"no thread",
       [](std::function<void()>) -> std::jthread {
         throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
       }},
      {"no memory", [](std::function<void()>) -> std::jthread { throw std::bad_alloc(); }},
  };
  for (const auto& [name, start] : failures) {
    SCOPED_TRACE(name);
    GatedFile file(numberedLines(20000, "neu"));
    file.open = true;
    const AsideRead read = readAside(file, {}, nullptr, false, {}, start);
    EXPECT_EQ(file.readOn.load(), std::this_thread::get_id());
    EXPECT_FALSE(read.failure);
    ASSERT_NE(read.text, nullptr);
    EXPECT_EQ(read.text->lineCount(), 20000u);
  }
}

// A small file, or an append to a log left in its file, is read where setLinesText reads.
TEST_F(AsideReadThreadsTest, ASmallFileIsReadInPlace) {
  GatedFile file(numberedLines(50, "neu"));
  file.open = true;
  memo_.readAside(file);
  EXPECT_EQ(file.readOn.load(), std::thread::id()) << "read aside";
  memo_.setLinesText(file);
  EXPECT_EQ(file.readOn.load(), std::this_thread::get_id());
  EXPECT_EQ(memo_.text(), numberedLines(50, "neu"));
}

// A held log that only grew is read in place, compared as it comes, and only its new lines are
// counted: read aside, it would be read and counted whole at every append.
TEST_F(AsideReadThreadsTest, AHeldLogThatGrewIsReadInPlace) {
  const std::string older = numberedLines(200'000, "neu");
  platform::testing::StringFile first(older);
  memo_.setLinesText(first);
  for (const bool grown : {true, false}) {
    GatedFile file(older + "dazu\r\n");
    file.open = true;
    const text::FilePlace place{grown};
    memo_.readAside(file, &place);
    EXPECT_EQ(file.readOn.load() == std::thread::id(), grown) << (grown ? "grown" : "changed");
    memo_.setLinesText(file, &place);
    EXPECT_EQ(memo_.lineCount(), 200'001);
  }
}

}  // namespace

// A read started ahead runs while the program goes on; the readAside of the same file waits for
// it, one of another file stops it and reads that, and a dropped one is stopped at once.
TEST_F(AsideReadThreadsTest, AReadStartedAheadIsTheNextReadOfItsFile) {
  GatedFile ahead(numberedLines(200'000, "vorab"));
  memo_.readAhead(ahead);
  EXPECT_EQ(memo_.text(), numberedLines(100, "alt")) << "nothing shows of it";
  for (int wait = 0; wait < 5000 && ahead.readOn.load() == std::thread::id(); ++wait)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_NE(ahead.readOn.load(), std::thread::id()) << "not started ahead";
  EXPECT_NE(ahead.readOn.load(), std::this_thread::get_id());
  ahead.open = true;
  memo_.readAside(ahead);
  memo_.clear();
  memo_.setLinesText(ahead);
  EXPECT_EQ(memo_.text(), numberedLines(200'000, "vorab"));

  GatedFile unused(numberedLines(200'000, "verworfen"));
  memo_.readAhead(unused);
  GatedFile other(numberedLines(200'000, "andere"));
  other.open = true;
  unused.open = true;  // let go, it would be read; it is dropped instead
  memo_.readAside(other);
  memo_.clear();
  memo_.setLinesText(other);
  EXPECT_EQ(memo_.text(), numberedLines(200'000, "andere"));

  GatedFile dropped(numberedLines(200'000, "weg"));
  memo_.readAhead(dropped);
  dropped.open = true;
  memo_.dropReadAhead();
  platform::testing::StringFile small(numberedLines(3, "klein"));
  memo_.clear();
  memo_.setLinesText(small);
  EXPECT_EQ(memo_.text(), numberedLines(3, "klein"));
}
