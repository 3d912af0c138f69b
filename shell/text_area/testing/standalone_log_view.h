#pragma once

#include <cstdint>
#include <string_view>

#include <QCoreApplication>
#include <QElapsedTimer>

#include "platform/file_system.h"
#include "shell/text_area/log_view.h"
#include "shell/text_area/shown_text.h"
#include "text/log_text.h"

namespace testing_detail {
// A base, so that the text is there before the view that is given it.
struct HeldLogText {
  text::LogText heldText;
};
}  // namespace testing_detail

/// A log view with a text of its own, for tests and benchmarks of the view alone; in the program
/// the text area owns the text.
class StandaloneLogView : private testing_detail::HeldLogText, public LogView {
 public:
  explicit StandaloneLogView(QWidget* parent = nullptr) : LogView(heldText, parent) {}

  text::TextChange setText(std::string_view bytes) { return setShownText(heldText, *this, bytes); }
  text::TextChange readLines(platform::OpenFile& file, std::uint64_t availableMemory,
                             const text::FilePlace* place = nullptr) {
    return readShownLines(heldText, *this, file, availableMemory, place);
  }
  const text::LogText& logText() const { return heldText; }
  /// Runs events until the display lines counted behind the view are taken; false after 10 s.
  bool waitForCount() {
    QElapsedTimer waited;
    waited.start();
    while (countingBehind() && waited.elapsed() < 10000)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return !countingBehind();
  }
};
