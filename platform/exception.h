#pragma once

#include <stdexcept>
#include <string>

namespace platform {

/// An error whose message is exactly what the user reads.
class Exception : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// A file that can't be opened or read: the message the user reads, and the OS's error code.
class FileError : public Exception {
 public:
  FileError(const std::string& message, int errorCode) : Exception(message), code_(errorCode) {}
  int code() const { return code_; }

 private:
  int code_;
};

/// The message for memory that ran out.
inline constexpr const char* OutOfMemoryMessage = "Zu wenig Arbeitsspeicher";

}  // namespace platform
