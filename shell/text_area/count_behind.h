#pragma once

#include <exception>
#include <functional>
#include <memory>

#include "shell/text_area/display_line_counter.h"
#include "shell/text_area/work_behind.h"
#include "text/log_text.h"

/// The display lines of a text counted on a thread of their own, by a twin of the view's counter
/// (DisplayLineCounter::twinContinuing), while the view shows the text numbered for now. The text
/// is only read meanwhile: whoever changes it stops the count first.
class CountBehind {
 public:
  /// What came of a count.
  struct Result {
    /// The twin with what it counted: every line when `complete`, else those up to where it
    /// stopped.
    std::unique_ptr<DisplayLineCounter> counted;
    bool complete = false;
    /// The lines came to more display lines than can be numbered.
    bool beyondCapacity = false;
    /// What the count threw (a fetch that found the file changed).
    std::exception_ptr failure;
  };

  /// Starts counting the lines of `text` the twin hasn't counted, before line `end`, up to
  /// `limit` display lines. Throws std::system_error when no thread can be started.
  CountBehind(const text::LogText& text, std::size_t end, std::unique_ptr<DisplayLineCounter> twin,
              int limit, const spread_count::StartThread& start = spread_count::startThread);

  /// Whether the count has ended.
  bool ended() const { return work_.ended(); }
  /// Stops the count where it is, waits for its thread and gives what it counted.
  Result stop();

 private:
  Result result_;
  WorkBehind work_;
};
