#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace text::testing {

/// A text cut into lines by the rule, written out byte by byte as plainly as it can be, for the
/// fast code to be checked against.
struct ReferenceLines {
  /// The lines, without their line breaks.
  std::vector<std::string> lines;
  /// Where each line after a line break starts (after a line break at the very end: the end).
  std::vector<std::uint64_t> starts;

  /// Every line followed by CR LF.
  std::string joinedWithCrLf() const {
    std::string joined;
    for (const std::string& line : lines)
      joined += line + "\r\n";
    return joined;
  }
};

/// The lines of `bytes`: a line ends at CR LF, at a lone CR or at a lone LF, a line break at the
/// very end adds no empty line, and the text ends at its first NUL byte.
inline ReferenceLines referenceLines(std::string_view bytes) {
  ReferenceLines split;
  std::string line;
  bool open = false;
  for (std::size_t i = 0; i < bytes.size() && bytes[i] != '\0'; ++i) {
    if (bytes[i] == '\r' || bytes[i] == '\n') {
      if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
        ++i;
      split.lines.push_back(line);
      split.starts.push_back(i + 1);
      line.clear();
      open = false;
    } else {
      line += bytes[i];
      open = true;
    }
  }
  if (open)
    split.lines.push_back(line);
  return split;
}

}  // namespace text::testing
