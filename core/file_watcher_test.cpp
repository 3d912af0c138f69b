#include "core/file_watcher.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/testing/fake_clock.h"
#include "core/testing/fake_file_system.h"
#include "core/testing/recording_window.h"
#include "platform/exception.h"

namespace core {
namespace {

using ::testing::ElementsAre;

platform::DateTime at(int hour, int minute, int second, int millisecond = 0) {
  return platform::encodeDateTime({2026, 12, 14, hour, minute, second, millisecond});
}

platform::DateTime plusMilliseconds(platform::DateTime time, long long milliseconds) {
  return time + static_cast<double>(milliseconds) / platform::MillisecondsPerDay;
}

class FileWatcherTest : public ::testing::Test {
 protected:
  static constexpr const char* Path = "logs/app.log";

  testing::RecordingWindow window;
  testing::FakeFileSystem files;
  testing::FakeClock clock{at(14, 3, 27)};
  std::optional<FileWatcher> watcher{std::in_place, window, files, clock, platform::TimeFormat{}};

  /// Forgets every file, window call and watcher state, for tests that loop over cases.
  void startOver() {
    files = {};
    window = {};
    watcher.emplace(window, files, clock, platform::TimeFormat{});
  }

  void writeFile(const std::string& content, platform::DateTime lastWrite) {
    auto& file = files.file(Path);
    file.content = content;
    file.lastWrite = lastWrite;
  }

  /// Starts watching Path and lets the first tick read the file.
  void startAndShow(const std::string& content) {
    writeFile(content, at(14, 0, 0));
    watcher->start(Path);
    watcher->tick();
    ASSERT_EQ(files.readCount(), 1);
    window.forget();
  }
};

TEST_F(FileWatcherTest, WithoutArgumentShowsTheNoFileCaptionAndTicksDoNothing) {
  watcher->start("");
  EXPECT_EQ(window.caption, "Zeilwacht V1.5 !keine Datei angegeben!");
  EXPECT_EQ(window.text, "");
  EXPECT_FALSE(window.readOnly);
  EXPECT_TRUE(window.timerEnabled);

  window.forget();
  clock.advanceMilliseconds(60'000);
  watcher->tick();
  EXPECT_THAT(window.calls, ElementsAre("timer off", "timer on"));
}

TEST_F(FileWatcherTest, StartEmptiesTheTextAreaAndKeepsTheDesignCaption) {
  watcher->start(Path);
  // No file there yet: nothing to read ahead.
  EXPECT_THAT(window.calls, ElementsAre("replaceText ", "timer on"));
  EXPECT_EQ(window.caption, "Zeilwacht");
  EXPECT_EQ(watcher->state().WatchedFileName, Path);
  EXPECT_EQ(watcher->state().TitleText, "Zeilwacht V1.5");
}

// With a file there at start, its read starts then, out of sight; the first tick takes it for its
// read when the file is as it was, and otherwise stops it and reads as ever.
TEST_F(FileWatcherTest, TheReadStartedAheadIsTheFirstTicksWhenTheFileStaysAsItWas) {
  writeFile("one\ntwo\n", at(14, 0, 0));
  watcher->start(Path);
  EXPECT_THAT(window.calls, ElementsAre("replaceText ", "timer on", "readAhead"));
  EXPECT_EQ(window.caption, "Zeilwacht");
  ASSERT_NE(window.readAheadFile, nullptr);
  window.forget();

  watcher->tick();
  EXPECT_THAT(window.calls, ElementsAre("timer off", "readAside", "beginUpdate", "readOnly off",
                                        "clearLines", "setLinesText", "readOnly on",
                                        "caption Zeilwacht V1.5 -> logs/app.log 14:03:27",
                                        "lineCount", "scrollLines 1", "endUpdate", "repaintNow",
                                        "processPendingEvents", "timer on"));
  EXPECT_EQ(window.readAsideFile, window.readAheadFile) << "the file opened at start";
  EXPECT_EQ(files.readCount(), 1);
  EXPECT_EQ(window.text, "one\r\ntwo\r\n");
}

TEST_F(FileWatcherTest, AFileChangedBeforeTheFirstTickStopsTheReadStartedAhead) {
  const struct {
    const char* name;
    std::function<void(core::testing::FakeFileSystem::Entry&)> change;
  } changes[] = {
      {"appended", [](auto& file) { file.content += "drei\n"; }},
      {"written", [](auto& file) { file.lastWrite = at(14, 0, 1); }},
      {"rewritten, its time put back", [](auto& file) { file.changeTime += 1; }},
      {"replaced", [](auto& file) { file.inode = 2; }},
  };
  for (const auto& change : changes) {
    SCOPED_TRACE(change.name);
    startOver();
    writeFile("eins\nzwei\n", at(14, 0, 0));
    watcher->start(Path);
    change.change(files.file(Path));
    files.file(Path).content.replace(0, 4, "EINS");
    window.forget();

    watcher->tick();
    ASSERT_GE(window.calls.size(), 3u);
    EXPECT_EQ(window.calls[0], "timer off");
    EXPECT_EQ(window.calls[1], "dropReadAhead");
    EXPECT_EQ(window.calls[2], "readAside");
    EXPECT_NE(window.readAsideFile, window.readAheadFile);
    EXPECT_EQ(files.readCount(), 2);
    EXPECT_TRUE(window.text.starts_with("EINS\r\nzwei\r\n")) << window.text;
  }

  // Gone by the first tick: stopped, and the file is missing.
  startOver();
  writeFile("eins\n", at(14, 0, 0));
  watcher->start(Path);
  files.remove(Path);
  window.forget();
  watcher->tick();
  EXPECT_THAT(window.calls,
              ElementsAre("timer off", "dropReadAhead",
                          "caption Zeilwacht V1.5 -> logs/app.log !diese Datei gibt es nicht!",
                          "timer on"));
}

TEST_F(FileWatcherTest, ReloadRunsTheWindowOperationsInOrderAndEndsWithTheLastLineOnTop) {
  writeFile("one\ntwo\nthree\n", at(14, 0, 0));
  watcher->start(Path);
  window.forget();
  // Reading takes two seconds: the stored reload time is from before, the caption's from after.
  files.whileReading = [this] { clock.advanceMilliseconds(2'000); };

  watcher->tick();

  EXPECT_THAT(window.calls, ElementsAre("timer off", "readAside", "beginUpdate", "readOnly off",
                                        "clearLines", "setLinesText", "readOnly on",
                                        "caption Zeilwacht V1.5 -> logs/app.log 14:03:29",
                                        "lineCount", "scrollLines 2", "endUpdate", "repaintNow",
                                        "processPendingEvents", "timer on"));
  EXPECT_EQ(window.text, "one\r\ntwo\r\nthree\r\n");
  EXPECT_TRUE(window.readOnly);
  EXPECT_EQ(window.updateDepth, 0);
  EXPECT_EQ(watcher->state().LastFileAge, at(14, 0, 0));
  EXPECT_EQ(watcher->state().LastReloadTime, at(14, 3, 27));
}

// A read beside the window takes its time while the window handles events: the text shown, the
// caption and the timer wait for it, the caption's time is taken after it, and a write meanwhile
// is read at the next tick.
TEST_F(FileWatcherTest, AReadBesideTheWindowChangesNothingShownUntilItIsDone) {
  startAndShow("one\n");
  files.file(Path).content += "two\n";
  files.file(Path).lastWrite = at(14, 0, 1);
  clock.advanceMilliseconds(200);
  window.whileReadingAside = [this] {
    EXPECT_THAT(window.calls, ElementsAre("timer off", "readAside"));
    EXPECT_EQ(window.text, "one\r\n");
    EXPECT_FALSE(window.timerEnabled);
    clock.advanceMilliseconds(5'000);
    files.file(Path).content += "three\n";
    files.file(Path).lastWrite = at(14, 0, 2);
  };

  watcher->tick();
  window.whileReadingAside = nullptr;
  EXPECT_EQ(window.text, "one\r\ntwo\r\n");
  EXPECT_EQ(window.caption, "Zeilwacht V1.5 -> logs/app.log 14:03:32");
  EXPECT_EQ(platform::toMilliseconds(watcher->state().LastReloadTime),
            platform::toMilliseconds(at(14, 3, 27, 200)))
      << "stored before the read";
  EXPECT_TRUE(window.timerEnabled);

  clock.advanceMilliseconds(200);
  watcher->tick();
  EXPECT_EQ(window.text, "one\r\ntwo\r\nthree\r\n");
}

TEST_F(FileWatcherTest, EmptyFileIsShownWithoutScrolling) {
  writeFile("", at(14, 0, 0));
  watcher->start(Path);
  watcher->tick();
  EXPECT_EQ(window.text, "");
  EXPECT_THAT(window.calls, ::testing::Not(::testing::Contains(::testing::StartsWith("scroll"))));
  EXPECT_EQ(window.caption, "Zeilwacht V1.5 -> logs/app.log 14:03:27");
}

struct ReloadCase {
  const char* name;
  long long fileAgeChangeMs;  // added to the last-write time after the first read
  long long clockChangeMs;    // added to the clock after the first read
  bool reloads;
  const char* appended = "";  // appended to the file after the first read
  bool anotherFile = false;   // the name now names another file (same time, same size)
  bool mayAppend = false;     // the reload may read only what was appended
  bool shortened = false;     // the file lost its last byte
  bool changeTimeMoved = false;
  bool forced = false;  // read only because the last read is old
};

void PrintTo(const ReloadCase& reloadCase, std::ostream* out) {
  *out << reloadCase.name;
}

class ReloadDecisionTest : public FileWatcherTest,
                           public ::testing::WithParamInterface<ReloadCase> {};

TEST_P(ReloadDecisionTest, ReadsOnAChangeOfTheFileOrAfterThirtySeconds) {
  // Several start times, so the answer can't hinge on how one day fraction happens to round.
  for (int startMs : {0, 1, 7, 333, 999}) {
    SCOPED_TRACE(startMs);
    startOver();
    clock.set(at(9, 15, 42, startMs));
    startAndShow("line\n");

    auto& file = files.file(Path);
    file.lastWrite = plusMilliseconds(at(14, 0, 0), GetParam().fileAgeChangeMs);
    file.content += GetParam().appended;
    if (GetParam().shortened)
      file.content.pop_back();
    if (GetParam().changeTimeMoved)
      file.changeTime += 1;
    if (GetParam().anotherFile)
      file.inode += 1;
    clock.advanceMilliseconds(GetParam().clockChangeMs);
    const int looksBefore = files.statusCount();
    watcher->tick();

    EXPECT_EQ(files.statusCount(), looksBefore + 1) << "one look at the file per tick";
    EXPECT_EQ(files.readCount(), GetParam().reloads ? 2 : 1);
    if (!GetParam().reloads) {
      EXPECT_THAT(window.calls, ElementsAre("timer off", "timer on"));
    } else {
      EXPECT_EQ(window.lastReadMayAppend, GetParam().mayAppend);
      EXPECT_EQ(window.lastReadForced, GetParam().forced);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReloadDecisionTest,
    // A change of the stamps alone may be read as an append; the forced re-read, another file
    // and a shorter one are read whole.
    ::testing::Values(
        ReloadCase{"Unchanged", 0, 200, false},
        ReloadCase{"OneMillisecondNewer", 1, 200, true, "", false, true},
        ReloadCase{"OneMillisecondOlder", -1, 200, true, "", false, true},
        ReloadCase{"ExactlyThirtySeconds", 0, 30'000, false},
        ReloadCase{"ThirtySecondsAndOneMillisecond", 0, 30'001, true, "", false, false, false,
                   false, true},
        ReloadCase{"ClockSetBack", 0, -3'600'000, false},
        ReloadCase{"ClockSetBackFileChanged", 5, -3'600'000, true, "", false, true},
        ReloadCase{"ClockSetForward", 0, 86'400'000, true, "", false, false, false, false, true},
        // A write within the file system's time stamp granularity keeps the time.
        ReloadCase{"SameTimeNewSize", 0, 200, true, "more\n", false, true},
        ReloadCase{"SameTimeAndSizeAnotherFile", 0, 200, true, "", true},
        ReloadCase{"NewerAndShorter", 1, 200, true, "", false, false, true},
        ReloadCase{"NewerAnotherFile", 1, 200, true, "more\n", true},
        // Rewritten in place, the last-write time put back.
        ReloadCase{"OnlyTheChangeTimeMoved", 0, 200, true, "", false, true, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FileWatcherTest, ClockSetBackPausesForcedReadsUntilItPassesTheLimitAgain) {
  startAndShow("line\n");
  clock.advanceMilliseconds(-60'000);
  clock.advanceMilliseconds(89'000);  // 29 s after the last reload
  watcher->tick();
  EXPECT_EQ(files.readCount(), 1);
  clock.advanceMilliseconds(1'001);
  watcher->tick();
  EXPECT_EQ(files.readCount(), 2);
}

TEST_F(FileWatcherTest, MissingFileOrDirectoryChangesOnlyTheCaption) {
  for (bool directory : {false, true}) {
    SCOPED_TRACE(directory);
    startAndShow("kept\n");
    const auto before = watcher->state();
    if (directory) {
      files.file(Path).directory = true;
    } else {
      files.remove(Path);
    }
    clock.advanceMilliseconds(31'000);

    watcher->tick();

    EXPECT_THAT(window.calls,
                ElementsAre("timer off",
                            "caption Zeilwacht V1.5 -> logs/app.log !diese Datei gibt es nicht!",
                            "timer on"));
    EXPECT_EQ(window.text, "kept\r\n");
    EXPECT_EQ(watcher->state().LastFileAge, before.LastFileAge);
    EXPECT_EQ(watcher->state().LastReloadTime, before.LastReloadTime);
    startOver();
  }
}

TEST_F(FileWatcherTest, FileCreatedLaterIsReadAtTheNextTick) {
  watcher->start(Path);
  watcher->tick();
  EXPECT_EQ(window.caption, "Zeilwacht V1.5 -> logs/app.log !diese Datei gibt es nicht!");

  clock.advanceMilliseconds(200);
  writeFile("hello", at(14, 3, 27, 100));
  watcher->tick();
  EXPECT_EQ(window.text, "hello\r\n");
  EXPECT_EQ(window.caption, "Zeilwacht V1.5 -> logs/app.log 14:03:27");
}

TEST_F(FileWatcherTest, FileBackWithTheSameLastWriteTimeWaitsForTheForcedRead) {
  startAndShow("same\n");
  const auto content = files.file(Path);
  files.remove(Path);
  watcher->tick();
  files.file(Path) = content;
  clock.advanceMilliseconds(400);
  watcher->tick();
  EXPECT_EQ(files.readCount(), 1);
  clock.advanceMilliseconds(30'000);
  watcher->tick();
  EXPECT_EQ(files.readCount(), 2);
}

// The window found that the file no longer holds the lines read last (rewritten in place, its
// size and last-write time as before): the next tick reads it, once.
TEST_F(FileWatcherTest, AReloadAskedForByTheWindowComesAtTheNextTickWhateverTheStamps) {
  startAndShow("alt\n");
  files.file(Path).content = "neu\n";
  clock.advanceMilliseconds(200);
  watcher->tick();
  EXPECT_EQ(files.readCount(), 1) << "the stamps say nothing changed";
  watcher->requestReload();
  clock.advanceMilliseconds(200);
  watcher->tick();
  EXPECT_EQ(files.readCount(), 2);
  EXPECT_EQ(window.text, "neu\r\n");
  EXPECT_FALSE(window.lastReadMayAppend) << "the file changed under the view: read whole";
  clock.advanceMilliseconds(200);
  watcher->tick();
  EXPECT_EQ(files.readCount(), 2) << "asked once, read once";
}

// A writer rewrites the file while it is read and puts its size and last-write time back: what
// was read may be torn, and the next tick reads it again, not the forced re-read 30 s later.
TEST_F(FileWatcherTest, AChangeDuringTheReadIsReadAgainAtTheNextTick) {
  writeFile("alt1\nalt2\n", at(14, 0, 0));
  watcher->start(Path);
  files.whileReading = [this] {
    auto& file = files.file(Path);
    file.content = "neu1\nneu2\n";
    file.changeTime += 1;
    files.whileReading = nullptr;
  };
  watcher->tick();
  ASSERT_EQ(files.readCount(), 1);
  clock.advanceMilliseconds(200);
  watcher->tick();
  EXPECT_EQ(files.readCount(), 2);
  EXPECT_EQ(window.text, "neu1\r\nneu2\r\n");
}

TEST_F(FileWatcherTest, FileGoneBetweenTheLookAndTheOpenShowsTheErrorLineUntilItIsBack) {
  startAndShow("old\n");
  files.file(Path).content += "new\n";
  files.whileOpening = [this] { files.remove(Path); };
  clock.advanceMilliseconds(200);

  watcher->tick();

  EXPECT_EQ(window.text, "Fehler -> Datei logs/app.log kann nicht geöffnet werden. Fehlt");
  EXPECT_EQ(watcher->state().LastFileSize, 8u) << "what the look saw is stored";
  files.whileOpening = nullptr;
  clock.advanceMilliseconds(200);
  watcher->tick();
  EXPECT_EQ(window.caption, "Zeilwacht V1.5 -> logs/app.log !diese Datei gibt es nicht!");
  EXPECT_EQ(files.readCount(), 2);

  // Back as a new file: read at once, though time and size are what the failed reload saw.
  auto& file = files.file(Path);
  file.content = "old\nnew\n";
  file.lastWrite = at(14, 0, 0);
  file.inode = 2;
  clock.advanceMilliseconds(200);
  watcher->tick();
  EXPECT_EQ(files.readCount(), 3);
  EXPECT_EQ(window.text, "old\r\nnew\r\n");
}

TEST_F(FileWatcherTest, FailedReadShowsTheErrorLineAndIsNotRetriedUntilDue) {
  startAndShow("old\n");
  auto& file = files.file(Path);
  file.lastWrite = at(14, 1, 0);
  file.readFailure = "Datei /x/logs/app.log kann nicht geöffnet werden. Zugriff verweigert";
  const std::string captionBefore = window.caption;
  clock.advanceMilliseconds(200);

  watcher->tick();

  EXPECT_THAT(window.calls,
              ElementsAre("timer off", "beginUpdate", "readOnly off", "endUpdate", "readOnly on",
                          "replaceText Fehler -> Datei /x/logs/app.log kann nicht geöffnet werden. "
                          "Zugriff verweigert",
                          "timer on"));
  EXPECT_EQ(window.caption, captionBefore);
  EXPECT_EQ(window.updateDepth, 0);
  EXPECT_EQ(watcher->state().LastFileAge, at(14, 1, 0));
  EXPECT_EQ(watcher->state().LastReloadTime, clock.now());

  clock.advanceMilliseconds(30'000);
  watcher->tick();
  EXPECT_EQ(files.readCount(), 2);
  clock.advanceMilliseconds(1);
  watcher->tick();
  EXPECT_EQ(files.readCount(), 3);
}

TEST_F(FileWatcherTest, ErrorsOfTheReloadBecomeTheErrorLine) {
  struct Case {
    const char* name;
    std::function<void()> arrange;
    std::string errorLine;
  };
  const std::vector<Case> cases = {
      {"OutOfMemory", [this] { files.file(Path).outOfMemory = true; },
       "Fehler -> Zu wenig Arbeitsspeicher"},
      {"TextRefused",
       [this] {
         window.failingOperation = "setLinesText";
         window.failureMessage = "Text überschreitet Memo-Kapazität";
       },
       "Fehler -> Text überschreitet Memo-Kapazität"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    startOver();
    writeFile("text\n", at(14, 0, 0));
    watcher->start(Path);
    c.arrange();

    watcher->tick();

    EXPECT_EQ(window.text, c.errorLine);
    EXPECT_TRUE(window.readOnly);
    EXPECT_EQ(window.updateDepth, 0);
    EXPECT_TRUE(window.timerEnabled);
    EXPECT_EQ(window.caption, "Zeilwacht");
  }
}

TEST_F(FileWatcherTest, TimerRunsAgainEvenWhenTheErrorLineCannotBeShown) {
  writeFile("text\n", at(14, 0, 0));
  files.file(Path).readFailure = "kaputt";
  watcher->start(Path);
  window.failingOperation = "replaceText";
  window.failureMessage = "auch kaputt";

  EXPECT_THROW(watcher->tick(), platform::Exception);
  EXPECT_TRUE(window.timerEnabled);
  EXPECT_EQ(window.calls.back(), "timer on");
}

TEST_F(FileWatcherTest, TypedTextBeforeTheFirstReadIsReplaced) {
  writeFile("from file\n", at(14, 0, 0));
  watcher->start(Path);
  EXPECT_FALSE(window.readOnly);
  window.text = "typed by the user";
  watcher->tick();
  EXPECT_EQ(window.text, "from file\r\n");
  EXPECT_TRUE(window.readOnly);
}

}  // namespace
}  // namespace core
