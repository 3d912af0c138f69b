/*
 * Takes argv[1] as a string, checking the count and both pointers first.
 */
#include "platform/command_line.h"

namespace platform {

std::string firstArgument(int argc, const char* const* argv) {
  if (argc < 2 || argv == nullptr || argv[1] == nullptr)
    return {};
  return argv[1];
}

}  // namespace platform
