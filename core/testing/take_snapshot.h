#pragma once

#include <string>

#include "platform/file_system.h"

namespace core::testing {

/// The file's text as the window shows it after a reload: a snapshot of `path` read into a text
/// of its own, every line followed by CR LF. Throws what opening and reading throw, and
/// Exception("Zu wenig Arbeitsspeicher") when the text can't be held.
std::string takeSnapshot(const platform::FileSystem& files, const std::string& path);

}  // namespace core::testing
