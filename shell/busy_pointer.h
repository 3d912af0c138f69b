#pragma once

#include <cstdint>

/// Shows the busy pointer over the program's windows while it lives, when `longWork` says the work
/// ahead takes seconds; quick work never makes the pointer flicker. Showing it dispatches no
/// events.
class BusyPointer {
 public:
  /// New bytes to read, into fresh memory, that make a read long enough to show it.
  static constexpr std::uint64_t Worth = std::uint64_t{256} << 20;

  explicit BusyPointer(bool longWork);
  ~BusyPointer();
  BusyPointer(const BusyPointer&) = delete;
  BusyPointer& operator=(const BusyPointer&) = delete;

 private:
  const bool shown_;
};
