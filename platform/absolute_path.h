#pragma once

#include <string>

namespace platform {

/// `path` made absolute against `currentDirectory` (itself absolute), with "." and ".." folded
/// and repeated or trailing slashes dropped, by text alone: symlinks are not resolved.
std::string absolutePath(const std::string& path, const std::string& currentDirectory);

/// `path` made absolute against the process's current directory; unchanged when that is unknown.
std::string absolutePath(const std::string& path);

}  // namespace platform
