#pragma once

#include "platform/date_time.h"

namespace platform {

/// The local wall clock. Injected so tests can move time without sleeping.
class Clock {
 public:
  virtual ~Clock() = default;
  /// The current local time, millisecond resolution.
  virtual DateTime now() const = 0;
};

class RealClock : public Clock {
 public:
  DateTime now() const override;
};

}  // namespace platform
