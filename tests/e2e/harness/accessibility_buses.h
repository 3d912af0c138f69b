#pragma once

#include <memory>

#include "tests/e2e/harness/process.h"
#include "tests/e2e/harness/x_session.h"

namespace e2e {

/// A session bus of the test's own, and the accessibility bus that at-spi-bus-launcher starts and
/// announces on it, as a desktop session would have them. Clients find the accessibility bus
/// through the session bus: Qt stays off it when AT_SPI_BUS_ADDRESS is set.
class AccessibilityBuses {
 public:
  /// Starts both for clients of `x`; throws std::runtime_error when either doesn't come up.
  explicit AccessibilityBuses(const XSession& x);
  AccessibilityBuses(const AccessibilityBuses&) = delete;
  AccessibilityBuses& operator=(const AccessibilityBuses&) = delete;

  /// The display's environment with the session bus.
  const EnvironmentChanges& environment() const { return environment_; }

 private:
  EnvironmentChanges environment_;
  std::unique_ptr<Process> sessionBus_;
  std::unique_ptr<Process> accessibilityBus_;  // ended first: it announces on the session bus
};

}  // namespace e2e
