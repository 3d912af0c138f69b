/*
 * Folds a path by text alone: the base directory, when needed, and the path are split onto one
 * stack of segments, which is then joined with a slash before each.
 */
#include "platform/absolute_path.h"

#include <unistd.h>

#include <cerrno>

#include <string_view>
#include <vector>

namespace platform {
namespace {

std::string currentDirectory() {
  std::string buffer(256, '\0');
  // ERANGE means the buffer is too short, so it doubles, 256 to 512 and on; other errors give an
  // empty string.
  while (getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE)
      return {};
    buffer.resize(buffer.size() * 2);
  }
  buffer.resize(buffer.find('\0'));
  return buffer;
}

void appendSegments(std::string_view path, std::vector<std::string_view>& segments) {
  while (!path.empty()) {
    const std::size_t slash = path.find('/');
    const std::string_view segment = path.substr(0, slash);
    path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    if (segment.empty() || segment == ".")
      continue;
    if (segment == "..") {
      // Popping also removes segments of the base directory, since both share the stack.
      if (!segments.empty())
        segments.pop_back();  // ".." of the root is the root
      continue;
    }
    segments.push_back(segment);
  }
}

}  // namespace

std::string absolutePath(const std::string& path, const std::string& currentDirectory) {
  // These views point into the arguments, which must stay alive and unchanged until the joining is
  // done.
  std::vector<std::string_view> segments;
  if (path.empty() || path.front() != '/')
    appendSegments(currentDirectory, segments);
  appendSegments(path, segments);

  if (segments.empty())
    return "/";
  std::string folded;
  for (const std::string_view segment : segments) {
    folded += '/';
    folded += segment;
  }
  return folded;
}

std::string absolutePath(const std::string& path) {
  // An absolute path needs no getcwd(), so it is folded even when that would fail.
  if (!path.empty() && path.front() == '/')
    return absolutePath(path, "/");
  const std::string directory = currentDirectory();
  return directory.empty() ? path : absolutePath(path, directory);
}

}  // namespace platform
