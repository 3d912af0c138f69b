#pragma once

#include <cstdint>
#include <string_view>

#include "platform/file_system.h"
#include "shell/text_area/aside_read.h"
#include "shell/text_area/log_view.h"
#include "text/log_text.h"

// Changing the text a log view shows, as the text area does it: the view hears of the change
// before and after, so that it can settle what it offered of the old text and show the new one.

/// Makes `bytes`, as they stand, the content of `text`, and shows it in `view`. Throws
/// platform::Exception(LogLayout::CapacityExceededMessage), with `text` emptied, when the view
/// refuses it.
text::TextChange setShownText(text::LogText& text, LogView& view, std::string_view bytes);

/// Makes the lines of `file`, read whole, the content of `text`, and shows them in `view`; only
/// lines that changed are counted again. Throws
/// platform::Exception(LogLayout::CapacityExceededMessage), with `text` emptied, when they take
/// more display lines than the view can number; and what text::LogText::readLines throws, with
/// the view showing what the text holds then.
/// With a `place`, the file's bytes may be left in it (see text::LogText::readLines).
text::TextChange readShownLines(text::LogText& text, LogView& view, platform::OpenFile& file,
                                std::uint64_t availableMemory,
                                const text::FilePlace* place = nullptr);

/// What a read of lines for `view` may take: `availableMemory`, and no more lines than the view
/// can number.
text::ReadLimits readLimitsFor(const LogView& view, std::uint64_t availableMemory);

/// Makes the lines read aside the content of `text`, and shows them in `view`; only lines that
/// changed are counted again. Throws what the read threw, and as readShownLines does when they
/// take more display lines than the view can number.
text::TextChange adoptShownLines(text::LogText& text, LogView& view, AsideRead read);

/// When `view` refuses its text (found too big by a count that a paint, a resize or a line count
/// set off, where no result reaches the owner), empties `text` so that nothing counts it again,
/// and throws platform::Exception(LogLayout::CapacityExceededMessage).
void dropRefusedText(text::LogText& text, LogView& view);
