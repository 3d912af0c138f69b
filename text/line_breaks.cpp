#include "text/line_breaks.h"

#include <cstring>

namespace text {

std::string_view untilNul(std::string_view bytes) {
  // An empty view may have no data at all, which memchr must not be given.
  if (bytes.empty())
    return bytes;
  const void* nul = std::memchr(bytes.data(), '\0', bytes.size());
  return nul == nullptr ? bytes : bytes.substr(0, static_cast<const char*>(nul) - bytes.data());
}

}  // namespace text
