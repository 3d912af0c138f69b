#pragma once

#include "platform/clock.h"

namespace core::testing {

/// A clock that only moves when told to.
class FakeClock : public platform::Clock {
 public:
  explicit FakeClock(platform::DateTime start) : now_(start) {}
  platform::DateTime now() const override { return now_; }

  void set(platform::DateTime time) { now_ = time; }
  void advanceMilliseconds(long long milliseconds) {
    now_ += static_cast<double>(milliseconds) / platform::MillisecondsPerDay;
  }

 private:
  platform::DateTime now_;
};

}  // namespace core::testing
