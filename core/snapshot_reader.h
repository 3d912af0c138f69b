#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "platform/file_content.h"
#include "platform/file_system.h"

namespace core {

/// The file's text as the window shows it: every line, each followed by CR LF. Lines end at CR LF,
/// a lone CR or a lone LF (LF CR is a line and an empty line); a final terminator adds no empty
/// line; everything from the first NUL byte on is dropped. Throws what reading throws, and
/// Exception("Zu wenig Arbeitsspeicher") when the text can't be held.
/// The text is built in `storage` when its capacity suffices.
std::string takeSnapshot(const platform::FileSystem& files, const std::string& path,
                         std::string storage = {});

/// The splitting and joining step alone, on bytes already read.
std::string joinLinesWithCrLf(std::string_view bytes);

/// Builds the snapshot's text while the file is read, chunk by chunk, so the raw bytes are never
/// held as a whole. A line may span chunks, and so may a CR LF pair.
class SnapshotBuilder : public platform::ContentSink {
 public:
  /// `memoryBudget`: the most the text may reserve; more throws before allocating.
  /// `storage`: where to build the text, if its capacity suffices.
  explicit SnapshotBuilder(std::uint64_t memoryBudget = std::numeric_limits<std::uint64_t>::max(),
                           std::string storage = {});

  void begin(std::uint64_t size) override;
  /// Returns false once a NUL byte has ended the text.
  bool take(std::string_view chunk) override;
  /// The text; the builder is spent afterwards.
  std::string finish();

 private:
  void reserveFor(std::string_view firstChunk, bool endsWithin);

  std::uint64_t memoryBudget_;
  std::uint64_t size_ = 0;
  std::uint64_t taken_ = 0;  // bytes of the file taken so far
  std::string text_;
  bool reserved_ = false;
  bool lineOpen_ = false;  // the current line has bytes and no terminator yet
  bool afterCr_ = false;   // the last chunk ended in a CR: an LF next belongs to it
};

}  // namespace core
