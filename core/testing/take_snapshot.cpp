/*
 * Reads a file through a Snapshot into a LogText made for this call, telling the read how much
 * memory is available.
 */
#include "core/testing/take_snapshot.h"

#include "core/snapshot.h"
#include "platform/available_memory.h"
#include "text/log_text.h"

namespace core::testing {

std::string takeSnapshot(const platform::FileSystem& files, const std::string& path) {
  Snapshot snapshot(files, path);
  text::LogText lines;
  lines.readLines(snapshot.file(), {.availableMemory = platform::availableMemoryBytes()});
  return lines.readBack();
}

}  // namespace core::testing
