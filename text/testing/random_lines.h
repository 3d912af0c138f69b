#pragma once

#include <random>
#include <string>

namespace text::testing {

/// At least `bytes` of log lines ("Zeile 123 aaaa…"), each ended by LF, CR LF or a lone CR at
/// random, as `random` picks them.
inline std::string randomLines(std::mt19937& random, std::size_t bytes) {
  static const char* const breaks[] = {"\n", "\r\n", "\r"};
  std::string lines;
  while (lines.size() < bytes) {
    lines += "Zeile " + std::to_string(random() % 100000) + " ";
    lines += std::string(random() % 120, static_cast<char>('a' + random() % 26));
    lines += breaks[random() % 3];
  }
  return lines;
}

}  // namespace text::testing
