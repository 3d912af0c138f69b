#include <algorithm>
#include <optional>
#include <string_view>

#include "text/log_text.h"

// A text read apart from the one shown (beside the window) replaces it in one step, and tells
// what changed as a read into the shown text would have: the lines before the one that holds the
// last byte both share are the same in both, so whatever was counted of them still holds.

namespace text {

TextChange LogText::adopt(LogText&& fresh) {
  // Where the two first differ, by the bytes held or by the blocks' fingerprints; the lines
  // before the line that holds the byte before it start alike in both.
  std::optional<std::uint64_t> differsAt = 0;
  // A verbatim text (an error line) goes on as the file's lines only where it reads the same.
  const bool asLines = form_ == Form::Lines || (!leftInFile() && readsAsLines());
  if (asLines && fresh.form_ == Form::Lines && leftInFile() == fresh.leftInFile()) {
    if (leftInFile()) {
      const BlockFingerprints& mine = bytes_.file()->fingerprints();
      const std::optional<std::size_t> block =
          mine.firstDifference(fresh.bytes_.file()->fingerprints());
      differsAt = block ? std::optional(std::uint64_t{*block} * BlockFingerprints::BlockSize)
                        : std::nullopt;
      // A log that grew inside its old last block: the new block's bytes up to the old end tell
      // whether only what came after them is new.
      if (block && *block + 1 == mine.blockCount() && fresh.size() > size()) {
        try {
          if (mine.matches(*block, fresh.bytes_.file()->read(*differsAt, size() - *differsAt)))
            differsAt = size();
        } catch (const FileChanged&) {
          // Changed again since: from the block's start.
        }
      }
    } else {
      const std::string_view mine = bytes();
      const std::string_view theirs = fresh.bytes();
      const auto common = std::min(mine.size(), theirs.size());
      const auto differs = static_cast<std::uint64_t>(
          std::mismatch(mine.begin(), mine.begin() + common, theirs.begin()).first - mine.begin());
      differsAt = differs == mine.size() && mine.size() == theirs.size() ? std::nullopt
                                                                         : std::optional(differs);
    }
  }
  if (!differsAt) {
    // The same bytes, perhaps in another file (a rotation that kept them).
    if (leftInFile())
      bytes_.leaveInFile(std::move(*fresh.bytes_.file()));
    form_ = fresh.form_;
    return {};
  }
  const std::uint64_t offset = std::min(*differsAt, size());
  const std::size_t firstLine = offset == 0 ? 0 : starts_.upperBound(offset - 1) - 1;
  bytes_ = std::move(fresh.bytes_);
  starts_ = std::move(fresh.starts_);
  form_ = fresh.form_;
  ++revision_;
  return {true, firstLine};
}

}  // namespace text
