/*
 * Stands in for the main window in tests: each operation first goes through `record`, which logs
 * it and may throw, and only then changes the fields that tests inspect. An operation made to fail
 * is therefore found in `calls` but leaves its state as it was. Values are not compared with the
 * current ones, so repeated calls are logged again.
 */
#include "core/testing/recording_window.h"

#include "platform/exception.h"
#include "text/log_text.h"

namespace core::testing {

void RecordingWindow::record(std::string call) {
  // Matches by prefix, as some entries carry arguments: "scrollLines" also catches "scrollLines
  // 3", and "readOnly" both of its states. Tested before the move below empties `call`.
  const bool fails = !failingOperation.empty() && call.starts_with(failingOperation);
  calls.push_back(std::move(call));
  if (fails)
    throw platform::Exception(failureMessage);
}

void RecordingWindow::setCaption(const std::string& newCaption) {
  record("caption " + newCaption);
  caption = newCaption;
}

void RecordingWindow::replaceText(const std::string& newText) {
  record("replaceText " + newText);
  text = newText;
  scrolledLines = 0;
}

void RecordingWindow::beginUpdate() {
  record("beginUpdate");
  ++updateDepth;
}

void RecordingWindow::endUpdate() {
  record("endUpdate");
  --updateDepth;
}

void RecordingWindow::readAhead(Snapshot& snapshot) {
  record("readAhead");
  // Only the address is kept, to tell which file it was; the file belongs to the snapshot and goes
  // with it.
  readAheadFile = &snapshot.file();
}

void RecordingWindow::dropReadAhead() {
  record("dropReadAhead");
  readAheadFile = nullptr;
}

void RecordingWindow::readAside(Snapshot& snapshot) {
  record("readAside");
  readAsideFile = &snapshot.file();
  if (whileReadingAside)
    whileReadingAside();
}

void RecordingWindow::clearLines() {
  record("clearLines");
  text.clear();
  scrolledLines = 0;
}

void RecordingWindow::setLinesText(Snapshot& snapshot) {
  record("setLinesText");
  // Noted before reading, so both flags are right even when readLines throws; `text` then keeps
  // its old content.
  lastReadMayAppend = snapshot.onlyStampsMoved();
  lastReadForced = snapshot.cause() == ReloadCause::Forced;
  text::LogText lines;
  lines.readLines(snapshot.file(), {});
  text = lines.readBack();
  scrolledLines = 0;
}

void RecordingWindow::setReadOnly(bool value) {
  record(value ? "readOnly on" : "readOnly off");
  readOnly = value;
}

int RecordingWindow::lineCount() {
  record("lineCount");
  // Without word wrap every CR LF ends one display line; a trailing empty one is not counted.
  int lines = 0;
  for (std::size_t at = text.find("\r\n"); at != std::string::npos;
       at = text.find("\r\n", at + 2)) {
    ++lines;
  }
  // An unended last line counts too: "a\r\nb" gives 2, "a\r\n" gives 1, empty text 0.
  if (!text.empty() && !text.ends_with("\r\n"))
    ++lines;
  return lines;
}

void RecordingWindow::scrollLines(int lines) {
  record("scrollLines " + std::to_string(lines));
  // Adds up without limits, negative values included, until new or cleared text resets it.
  scrolledLines += lines;
}

void RecordingWindow::repaintNow() {
  record("repaintNow");
}

void RecordingWindow::setTimerEnabled(bool enabled) {
  record(enabled ? "timer on" : "timer off");
  timerEnabled = enabled;
}

void RecordingWindow::processPendingEvents() {
  record("processPendingEvents");
}

}  // namespace core::testing
