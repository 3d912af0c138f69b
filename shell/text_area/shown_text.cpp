#include "shell/text_area/shown_text.h"

#include "platform/exception.h"

namespace {

[[noreturn]] void dropAndThrow(text::LogText& text, LogView& view) {
  view.textAboutToChange();
  // An empty text takes no display line: it is never refused.
  static_cast<void>(view.textChanged(text.assign({})));
  throw platform::Exception(LogLayout::CapacityExceededMessage);
}

// Shows `change` in `view`, and drops the text when the view refuses it.
void show(text::LogText& text, LogView& view, text::TextChange change) {
  if (view.textChanged(change) == LogView::Fate::Refused)
    dropAndThrow(text, view);
}

}  // namespace

void dropRefusedText(text::LogText& text, LogView& view) {
  if (view.refused())
    dropAndThrow(text, view);
}

text::TextChange setShownText(text::LogText& text, LogView& view, std::string_view bytes) {
  view.textAboutToChange();
  const text::TextChange change = text.assign(bytes);
  show(text, view, change);
  return change;
}

text::ReadLimits readLimitsFor(const LogView& view, std::uint64_t availableMemory) {
  // Every text line takes a display line at least.
  return {.availableMemory = availableMemory,
          .maxLines = static_cast<std::size_t>(view.maxDisplayLines()) - 1};
}

text::TextChange adoptShownLines(text::LogText& text, LogView& view, AsideRead read) {
  if (read.failure) {
    try {
      std::rethrow_exception(read.failure);
    } catch (const text::TooManyLines&) {
      dropAndThrow(text, view);
    }
  }
  view.textAboutToChange();
  const text::TextChange change = text.adopt(std::move(*read.text));
  show(text, view, change);
  return change;
}

text::TextChange readShownLines(text::LogText& text, LogView& view, platform::OpenFile& file,
                                std::uint64_t availableMemory, const text::FilePlace* place) {
  const text::ReadLimits limits = readLimitsFor(view, availableMemory);
  view.textAboutToChange();
  const std::uint64_t revision = text.revision();
  // A read that failed half-way may have changed any line; one refused at once changed none.
  // The read's failure is what the caller hears: a refusal waits for the owner's next look.
  const auto showAnyChange = [&] {
    static_cast<void>(view.textChanged({text.revision() != revision, 0}));
  };
  text::TextChange change;
  try {
    change = text.readLines(file, limits, place);
  } catch (const text::TooManyLines&) {
    dropAndThrow(text, view);
  } catch (...) {
    showAnyChange();
    throw;
  }
  show(text, view, change);
  return change;
}
