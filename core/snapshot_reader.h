#pragma once

#include <string>
#include <string_view>

#include "platform/file_system.h"

namespace core {

/// The file's text as the window shows it: every line, each followed by CR LF. Lines end at CR LF,
/// a lone CR or a lone LF (LF CR is a line and an empty line); a final terminator adds no empty
/// line; everything from the first NUL byte on is dropped. Throws what reading throws.
std::string takeSnapshot(const platform::FileSystem& files, const std::string& path);

/// The splitting and joining step alone, on bytes already read.
std::string joinLinesWithCrLf(std::string_view bytes);

}  // namespace core
