#include "core/file_watcher.h"

#include <exception>
#include <new>
#include <optional>
#include <utility>

#include "core/snapshot.h"
#include "platform/exception.h"

namespace core {
namespace {

constexpr const char* Title = "Zeilwacht V1.5";
constexpr const char* NoFileNote = " !keine Datei angegeben!";
constexpr const char* MissingFileNote = " !diese Datei gibt es nicht!";
constexpr const char* ErrorLinePrefix = "Fehler -> ";

// Holds the text area's batch update open for a reload and ends it on every path. A reload that
// fails is left as a successful one leaves the text area, batch ended and read-only on, before the
// error line is shown; should that fail too, the error is kept for the tick to pass on once the
// timer runs again.
class BatchUpdate {
 public:
  BatchUpdate(WindowOperations& window, std::exception_ptr& cleanupFailure)
      : window_(window), cleanupFailure_(cleanupFailure) {
    window_.beginUpdate();
  }
  ~BatchUpdate() {
    if (ended_)
      return;
    try {
      window_.endUpdate();
      window_.setReadOnly(true);
    } catch (...) {
      cleanupFailure_ = std::current_exception();
    }
  }
  BatchUpdate(const BatchUpdate&) = delete;
  BatchUpdate& operator=(const BatchUpdate&) = delete;

  void end() {
    ended_ = true;
    window_.endUpdate();
  }

 private:
  WindowOperations& window_;
  std::exception_ptr& cleanupFailure_;
  bool ended_ = false;
};

}  // namespace

FileWatcher::FileWatcher(WindowOperations& window, const platform::FileSystem& files,
                         const platform::Clock& clock, platform::TimeFormat timeFormat)
    : window_(window), files_(files), clock_(clock), timeFormat_(std::move(timeFormat)) {}

void FileWatcher::start(const std::string& firstArgument) {
  window_.replaceText("");
  state_.WatchedFileName = firstArgument;
  state_.TitleText = Title;
  if (!state_.WatchedFileName.empty()) {
    window_.setTimerEnabled(true);
    startReadAhead();
  } else {
    window_.setCaption(state_.TitleText + NoFileNote);
  }
}

void FileWatcher::startReadAhead() {
  // Nothing shows of it: the first tick takes it for its read when the file is still as it was,
  // and reads as ever otherwise.
  const std::optional<platform::FileStatus> file = files_.status(state_.WatchedFileName);
  if (!file)
    return;
  try {
    readAhead_.emplace(files_, state_.WatchedFileName, ReloadCause::Changed);
  } catch (const std::exception&) {
    return;  // the tick meets the same failure and shows it
  }
  const std::optional<platform::FileIdentity> opened = readAhead_->file().identity();
  if (opened && *opened != file->identity) {
    readAhead_.reset();  // replaced in between
    return;
  }
  readAheadStatus_ = *file;
  window_.readAhead(*readAhead_);
}

std::optional<Snapshot> FileWatcher::takeReadAhead(const platform::FileStatus* file) {
  if (!readAhead_)
    return std::nullopt;
  std::optional<Snapshot> ahead;
  if (file != nullptr && *file == readAheadStatus_) {
    ahead.emplace(std::move(*readAhead_));
  } else {
    window_.dropReadAhead();
  }
  readAhead_.reset();
  return ahead;
}

void FileWatcher::tick() {
  window_.setTimerEnabled(false);

  // The timer must run again however the tick went, even when showing an error fails too;
  // such an error is passed on only after the timer is back.
  std::exception_ptr escaped;
  try {
    try {
      checkAndReload(escaped);
    } catch (const std::bad_alloc&) {
      showError(platform::OutOfMemoryMessage);
    } catch (const std::exception& error) {
      showError(error.what());
    }
  } catch (...) {
    escaped = std::current_exception();
  }

  window_.setTimerEnabled(true);
  if (escaped)
    std::rethrow_exception(escaped);
}

void FileWatcher::checkAndReload(std::exception_ptr& cleanupFailure) {
  const std::string& path = state_.WatchedFileName;
  if (path.empty())
    return;

  // One look at the file per tick tells whether it is there and whether it changed.
  const std::optional<platform::FileStatus> file = files_.status(path);
  const std::optional<ReloadCause> cause = file ? reloadCause(*file) : std::optional<ReloadCause>();
  // Only the first tick finds a read started ahead; it is its read when the file is as it was.
  std::optional<Snapshot> ahead = takeReadAhead(cause == ReloadCause::Changed ? &*file : nullptr);
  if (!file) {
    window_.setCaption(state_.TitleText + " -> " + path + MissingFileNote);
    return;
  }
  if (!cause)
    return;

  // Stored before reading, so a reload that fails is not retried at every tick.
  state_.LastFileAge = file->lastWrite;
  state_.LastReloadTime = clock_.now();
  state_.LastFileSize = file->size;
  state_.LastFileIdentity = file->identity;
  state_.LastFileChange = file->changeTime;
  reloadRequested_ = false;

  // A read that takes time runs beside the window, which meanwhile shows the text it has; the
  // reload's steps that the user sees all come after it, in their order, so that the new text
  // replaces the old in one step. A file that can't be opened fails where the read would.
  std::optional<Snapshot> snapshot;
  std::exception_ptr openFailure;
  try {
    if (ahead)
      snapshot.emplace(std::move(*ahead));
    else
      snapshot.emplace(files_, path, *cause);
    window_.readAside(*snapshot);
  } catch (...) {
    openFailure = std::current_exception();
  }

  BatchUpdate batch(window_, cleanupFailure);
  window_.setReadOnly(false);
  if (openFailure)
    std::rethrow_exception(openFailure);
  window_.clearLines();
  window_.setLinesText(*snapshot);
  // Open only while the text area reads it.
  snapshot.reset();
  window_.setReadOnly(true);

  window_.setCaption(state_.TitleText + " -> " + path + " " +
                     platform::formatTimeOfDay(clock_.now(), timeFormat_));

  // Filling the text area leaves the view at the top; this brings the last line to the top.
  const int lines = window_.lineCount();
  if (lines > 1)
    window_.scrollLines(lines - 1);

  batch.end();
  window_.repaintNow();
  window_.processPendingEvents();
}

std::optional<ReloadCause> FileWatcher::reloadCause(const platform::FileStatus& file) const {
  // A reload the window asked for (it found the file changed), another file under the name and a
  // shorter one are read whole.
  if (reloadRequested_ || file.identity != state_.LastFileIdentity ||
      file.size < state_.LastFileSize)
    return ReloadCause::Changed;
  // File systems stamp the last-write time coarsely (a timer tick, FAT's two seconds), so a write
  // can keep it, and a writer can put it back; a new size or a new change time shows such a
  // change all the same. The stamps are those taken before the last read, so a write during that
  // read is read again at the next tick: a held text is never left torn until the forced re-read.
  // A file that only grew may be read as an append.
  if (file.lastWrite != state_.LastFileAge || file.size != state_.LastFileSize ||
      file.changeTime != state_.LastFileChange)
    return ReloadCause::Grown;
  // Compared in whole milliseconds, the clock's resolution: exactly 30 s after the last reload is
  // not yet due, whatever rounding the day fractions carry. Nothing moved: read whole, gently.
  const auto now = platform::toMilliseconds(clock_.now());
  const auto limit = platform::toMilliseconds(state_.LastReloadTime + ForcedReloadAge);
  if (now > limit)
    return ReloadCause::Forced;
  return std::nullopt;
}

void FileWatcher::showError(const std::string& message) {
  window_.replaceText(ErrorLinePrefix + message);
}

}  // namespace core
