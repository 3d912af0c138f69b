#include "shell/text_area/view_count.h"

#include <algorithm>
#include <system_error>
#include <utility>

#include "text/file_store.h"

bool ViewCount::countRest() {
  const std::uint64_t bytes = layout_.bytesLeftToCount();
  if (behind_ || (bytes >= behindFrom_ && startBehind(bytes))) {
    view_.displayLinesChanged();
    return true;
  }
  return layout_.countRest();
}

bool ViewCount::startBehind(std::uint64_t bytes) {
  std::unique_ptr<DisplayLineCounter> twin = layout_.twinContinuing(bytes);
  if (!twin)
    return false;
  // The last lines are counted here and now, so that the newest can stand at the top: those in
  // the last 256 KiB, and at least the last line, which a huge one is counted of by laying it
  // out, as painting it needs.
  constexpr std::uint64_t TailBytes = std::uint64_t{256} << 10;
  const std::size_t lines = text_.lineCount();
  std::size_t tailFrom = lines > 0 ? lines - 1 : 0;
  while (tailFrom > 0 && text_.size() - text_.lineStart(tailFrom - 1) <= TailBytes)
    --tailFrom;
  try {
    behind_ = std::make_unique<CountBehind>(text_, tailFrom, std::move(twin),
                                            layout_.maxDisplayLines(), startCount_);
  } catch (const std::system_error&) {
    return false;  // counted here, as a small text is
  }
  try {
    layout_.countTailFirst(tailFrom);
  } catch (...) {
    stop(false);  // the last lines are gone from the file: nothing is counted
    throw;
  }
  return true;
}

bool ViewCount::takeEnded() {
  if (!behind_ || !behind_->ended())
    return false;
  CountBehind::Result result = std::exchange(behind_, nullptr)->stop();
  if (result.failure)
    std::rethrow_exception(result.failure);
  // Found only now that the text has more display lines than can be numbered: shown as an error,
  // as a text refused at once is.
  if (result.beyondCapacity)
    throw text::FileUnreadable(LogLayout::CapacityExceededMessage);
  const bool taken =
      keepingTop([&] { return layout_.takeCountBeforeTail(std::move(*result.counted)); });
  if (!taken)
    throw text::FileUnreadable(LogLayout::CapacityExceededMessage);
  return true;
}

void ViewCount::stop(bool keep) {
  if (!behind_)
    return;
  CountBehind::Result result = std::exchange(behind_, nullptr)->stop();
  if (keep && !result.failure && result.counted)
    layout_.takeCountBeforeTail(std::move(*result.counted));
}

void ViewCount::settleAroundView() {
  const auto rows = static_cast<std::size_t>(view_.visibleRows());
  keepingTop([&] {
    const std::size_t topLine = layout_.lineOf(view_.firstVisibleLine());
    layout_.settle(topLine - std::min(topLine, 2 * rows), topLine + 3 * rows);
    return true;
  });
}

template <typename Renumber>
bool ViewCount::keepingTop(Renumber&& renumber) {
  const int top = view_.firstVisibleLine();
  const std::size_t topLine = layout_.lineOf(top);
  const int part = top - layout_.firstDisplayLineOf(topLine);
  if (!renumber())
    return false;
  view_.displayLinesChanged();
  if (topLine < text_.lineCount()) {
    const int kept = layout_.firstDisplayLineOf(topLine) + part;
    if (kept != top)
      view_.showAtTop(kept);
  }
  return true;
}
