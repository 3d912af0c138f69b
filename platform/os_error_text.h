#pragma once

#include <string>

namespace platform {

/// The operating system's text for `errorCode` (an errno value), in German: our own wording for
/// the codes that opening and reading a file can give, the system's text for the rest.
std::string osErrorText(int errorCode);

}  // namespace platform
