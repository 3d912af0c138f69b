#pragma once

#include <stdexcept>
#include <string>

namespace platform {

/// An error whose message is exactly what the user reads.
class Exception : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// The message for memory that ran out.
inline constexpr const char* OutOfMemoryMessage = "Zu wenig Arbeitsspeicher";

}  // namespace platform
