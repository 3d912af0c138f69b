#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "platform/file_system.h"
#include "shell/text_area/aside_read.h"
#include "text/log_text.h"

class LogView;

/// A file of this many bytes or more is left in its file rather than held.
inline constexpr std::uint64_t StoredFrom = std::uint64_t{16} << 20;

/// Where `file`'s bytes are to be read again from, for `text`: none for a small log, held rather
/// than left in its file; else `place`.
const text::FilePlace* placeFor(const text::LogText& text, platform::OpenFile& file,
                                const text::FilePlace* place);

/// The reads of a text area's file that go beside the window: one started ahead of the first
/// tick, and the one a reload makes aside before it changes anything, which the reload's
/// setLinesText then takes. Only a read that may take time goes aside.
class ReadsBeside {
 public:
  static constexpr std::uint64_t ReadAsideFrom = std::uint64_t{1} << 20;
  static constexpr int ProgressAfter = 500;

  /// Reads for `text`, shown by `view`; `goesOn(permille)` hears how far a read that takes time
  /// has come, `ended()` that it has ended, however it ended.
  ReadsBeside(const text::LogText& text, const LogView& view, std::function<void(int)> goesOn,
              std::function<void()> ended)
      : text_(text), view_(view), goesOn_(std::move(goesOn)), ended_(std::move(ended)) {}
  ~ReadsBeside() { dropReadAhead(); }
  ReadsBeside(const ReadsBeside&) = delete;
  ReadsBeside& operator=(const ReadsBeside&) = delete;

  /// Reads the lines of `file` on a thread of its own while the event loop goes on, as the text
  /// area would read them in place: a file of ReadAsideFrom bytes or more, unless it may be read
  /// as an append (a text left in its file, or held and small). A `gentle` read runs at the
  /// lowest I/O and CPU priority: nobody waits for it. Takes the read started ahead when it reads
  /// this file.
  void readAside(platform::OpenFile& file, const text::FilePlace* place, bool gentle);
  /// Starts reading the lines of `file` as readAside would, and returns at once: the next
  /// readAside of the same file only waits for what is left of that read. Any other readAside,
  /// or dropReadAhead, stops it. `file` must live until then; `place` is copied.
  void readAhead(platform::OpenFile& file, const text::FilePlace* place);
  void dropReadAhead();
  /// The read made aside, if one waits to be taken.
  std::optional<AsideRead> take() { return std::exchange(aside_, std::nullopt); }
  bool waiting() const { return aside_.has_value(); }

  /// A read aside tells how far it has come once it has taken this long.
  void setProgressAfter(int milliseconds) { progressAfter_ = milliseconds; }

 private:
  const text::LogText& text_;
  const LogView& view_;
  std::function<void(int)> goesOn_;
  std::function<void()> ended_;
  int progressAfter_ = ProgressAfter;
  /// A read made aside, for the next setLinesText.
  std::optional<AsideRead> aside_;
  /// A read started ahead, of which file, and where its bytes are read again from.
  std::unique_ptr<AsideReader> ahead_;
  platform::OpenFile* aheadFile_ = nullptr;
  std::optional<text::FilePlace> aheadPlace_;
};
