#pragma once

#include <cstdint>

namespace e2e {

/// What process_guard tells the test once it has tried to start the command.
struct GuardReport {
  std::int32_t pid;    ///< the command's process id; -1 when it could not start
  std::int32_t error;  ///< errno of the failed start; 0 when it started
};

}  // namespace e2e
