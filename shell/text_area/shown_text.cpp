#include "shell/text_area/shown_text.h"

#include "platform/exception.h"

namespace {

[[noreturn]] void dropAndThrow(text::LogText& text, LogView& view) {
  view.textAboutToChange();
  view.textChanged(text.assign({}));
  throw platform::Exception(LogLayout::CapacityExceededMessage);
}

}  // namespace

void dropRefusedText(text::LogText& text, LogView& view) {
  if (view.takeRefusal())
    dropAndThrow(text, view);
}

text::TextChange setShownText(text::LogText& text, LogView& view, std::string_view bytes) {
  view.textAboutToChange();
  const text::TextChange change = text.assign(bytes);
  view.textChanged(change);
  dropRefusedText(text, view);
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
  view.textChanged(change);
  dropRefusedText(text, view);
  return change;
}

text::TextChange readShownLines(text::LogText& text, LogView& view, platform::OpenFile& file,
                                std::uint64_t availableMemory, const text::FilePlace* place) {
  const text::ReadLimits limits = readLimitsFor(view, availableMemory);
  view.textAboutToChange();
  const std::uint64_t revision = text.revision();
  // A read that failed half-way may have changed any line; one refused at once changed none.
  const auto showAnyChange = [&] { view.textChanged({text.revision() != revision, 0}); };
  text::TextChange change;
  try {
    change = text.readLines(file, limits, place);
  } catch (const text::TooManyLines&) {
    dropAndThrow(text, view);
  } catch (...) {
    showAnyChange();
    throw;
  }
  view.textChanged(change);
  dropRefusedText(text, view);
  return change;
}
