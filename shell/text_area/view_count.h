#pragma once

#include <cstdint>
#include <memory>

#include "shell/text_area/count_behind.h"
#include "shell/text_area/log_layout.h"
#include "text/log_text.h"

/// How a view's display lines get counted: here and now while few bytes of lines are left to
/// count, else on a thread of their own (CountBehind) while the layout numbers the lines not
/// counted for now; the last lines are counted first, so that the newest can stand at the top at
/// once and nothing the user does waits for the count. Whenever numbers move under the view, the
/// view keeps the display line at its top.
class ViewCount {
 public:
  /// The view whose top display line is kept.
  class View {
   public:
    /// The display line at the top of the view.
    virtual int firstVisibleLine() const = 0;
    /// Puts display line `line` at the top.
    virtual void showAtTop(int line) = 0;
    virtual int visibleRows() const = 0;
    /// The number of display lines changed.
    virtual void displayLinesChanged() = 0;

   protected:
    ~View() = default;
  };

  /// Lines are counted behind the view when this many bytes of them or more are left to count.
  static constexpr std::uint64_t BehindFrom = std::uint64_t{16} << 20;

  ViewCount(const text::LogText& text, LogLayout& layout, View& view)
      : text_(text), layout_(layout), view_(view) {}

  /// Counts behind from `bytes` on, on threads started with `start` (for tests).
  void countBehindFrom(std::uint64_t bytes, spread_count::StartThread start) {
    behindFrom_ = bytes;
    startCount_ = std::move(start);
  }

  /// Whether display lines are being counted on a thread of their own now.
  bool countingBehind() const { return behind_ != nullptr; }

  /// Counts the display lines not counted yet: here, or behind the view when they are many (when
  /// no thread can be had, here). False when counted here and the text came out with more display
  /// lines than can be numbered. Throws what a fetch throws.
  bool countRest();
  /// Whether the count behind has ended; if it has, its numbers take the place of those for now.
  /// Throws what the count threw, and text::FileUnreadable(LogLayout::CapacityExceededMessage)
  /// when the text came out with more display lines than can be numbered.
  bool takeEnded();
  /// Stops the count behind, keeping what it counted when `keep` (the lines it counted still wrap
  /// as they did).
  void stop(bool keep);
  /// Counts the lines in and around the view that are numbered for now.
  void settleAroundView();

 private:
  /// Starts counting the `bytes` of lines not counted yet behind the view; false when there is
  /// no thread to be had.
  bool startBehind(std::uint64_t bytes);
  /// Runs `renumber`, which moves display-line numbers and tells whether it did, keeping the
  /// view's top display line; gives what it gives.
  template <typename Renumber>
  bool keepingTop(Renumber&& renumber);

  const text::LogText& text_;
  LogLayout& layout_;
  View& view_;
  std::uint64_t behindFrom_ = BehindFrom;
  spread_count::StartThread startCount_ = spread_count::startThread;
  std::unique_ptr<CountBehind> behind_;
};
