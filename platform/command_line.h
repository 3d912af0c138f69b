#pragma once

#include <string>

namespace platform {

/// The first argument after the program's own name, unchanged; empty when there is none.
std::string firstArgument(int argc, const char* const* argv);

}  // namespace platform
