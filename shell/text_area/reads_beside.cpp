#include "shell/text_area/reads_beside.h"

#include <QElapsedTimer>

#include "platform/available_memory.h"
#include "shell/busy_pointer.h"
#include "shell/text_area/shown_text.h"

const text::FilePlace* placeFor(const text::LogText& text, platform::OpenFile& file,
                                const text::FilePlace* place) {
  // A small log is cheaper held: its lines come without reading the file. Once left in the file,
  // a log stays there while it shrinks, so that it doesn't swap forms at every rotation.
  return !text.leftInFile() && file.bytesBeforeHole() < StoredFrom ? nullptr : place;
}

void ReadsBeside::readAhead(platform::OpenFile& file, const text::FilePlace* place) {
  dropReadAhead();
  if (place != nullptr)
    aheadPlace_.emplace(*place);
  place = placeFor(text_, file, aheadPlace_ ? &*aheadPlace_ : nullptr);
  if (file.bytesBeforeHole() < ReadAsideFrom)
    return;
  try {
    ahead_ = std::make_unique<AsideReader>(
        file, readLimitsFor(view_, platform::availableMemoryBytes()), place);
    aheadFile_ = &file;
  } catch (...) {
    // No thread or no memory to start one: read when it is asked for, as any read.
  }
}

void ReadsBeside::dropReadAhead() {
  ahead_.reset();
  aheadFile_ = nullptr;
  aheadPlace_.reset();
}

void ReadsBeside::readAside(platform::OpenFile& file, const text::FilePlace* place, bool gentle) {
  aside_.reset();
  // The read started ahead is this one when it reads this file; it reads through aheadPlace_,
  // which goes only once the reader has.
  std::unique_ptr<AsideReader> ahead = std::move(ahead_);
  if (aheadFile_ != &file)
    ahead.reset();
  aheadFile_ = nullptr;
  if (!ahead)
    aheadPlace_.reset();
  // A log that only grew costs, read in place, what it grew by: read as an append when it is left
  // in its file, compared as it is read and only its new lines counted when it is held (under
  // StoredFrom). Read aside it would be read and counted whole.
  const bool grown = place != nullptr && place->mayReadAppended &&
                     (text_.leftInFile() || file.bytesBeforeHole() < StoredFrom);
  place = placeFor(text_, file, place);
  if (file.bytesBeforeHole() < ReadAsideFrom || grown) {
    ahead.reset();
    aheadPlace_.reset();
    return;
  }
  // The window still answers, but the new text comes only in seconds.
  const BusyPointer busy(file.bytesBeforeHole() > BusyPointer::Worth);
  QElapsedTimer reading;
  reading.start();
  bool told = false;
  const auto progress = [&](double done) {
    if (reading.elapsed() < progressAfter_)
      return;
    told = true;
    goesOn_(static_cast<int>(done * 1000));
  };
  // Its display lines are counted once it is shown, behind the view when they are many.
  aside_ = ahead ? ahead->finish(progress)
                 : ::readAside(file, readLimitsFor(view_, platform::availableMemoryBytes()), place,
                               gentle, progress);
  ahead.reset();
  aheadPlace_.reset();
  if (told)
    ended_();
}
