#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/window_operations.h"

namespace core::testing {

/// Records every window operation in order and keeps the state they leave behind, so tests can
/// check both the sequence and the outcome.
class RecordingWindow : public WindowOperations {
 public:
  void setCaption(const std::string& caption) override;
  void replaceText(const std::string& text) override;
  void beginUpdate() override;
  void endUpdate() override;
  void readAside(Snapshot& snapshot) override;
  void readAhead(Snapshot& snapshot) override;
  void dropReadAhead() override;
  void clearLines() override;
  void setLinesText(Snapshot& snapshot) override;
  void setReadOnly(bool readOnly) override;
  int lineCount() override;
  void scrollLines(int lines) override;
  void repaintNow() override;
  void setTimerEnabled(bool enabled) override;
  void processPendingEvents() override;

  /// Runs inside readAside, as the window's events run while a read goes on beside it.
  std::function<void()> whileReadingAside;

  /// Makes every call of the operation named `failingOperation` (as recorded in `calls`, e.g.
  /// "setLinesText") throw platform::Exception(failureMessage).
  std::string failingOperation;
  std::string failureMessage;

  std::vector<std::string> calls;
  /// The file of the snapshot read ahead, and of the last read aside.
  const platform::OpenFile* readAheadFile = nullptr;
  const platform::OpenFile* readAsideFile = nullptr;
  std::string caption = "Zeilwacht";
  std::string text = "Memo1";
  bool readOnly = false;
  int updateDepth = 0;
  int scrolledLines = 0;
  bool timerEnabled = true;
  /// Whether the last snapshot let the text area read the file as an append.
  bool lastReadMayAppend = false;
  /// Whether it was the forced re-read, read gently.
  bool lastReadForced = false;

  void forget() { calls.clear(); }

 private:
  void record(std::string call);
};

}  // namespace core::testing
