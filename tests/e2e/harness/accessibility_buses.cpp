/*
 * Brings up a private session bus in the X session's directory, then the accessibility launcher on
 * it, each step polled until it shows a result before the next relies on it.
 */
#include "tests/e2e/harness/accessibility_buses.h"

#include <filesystem>
#include <stdexcept>
#include <string>

namespace e2e {

AccessibilityBuses::AccessibilityBuses(const XSession& x) {
  const std::filesystem::path socket = x.directory() / "session-bus";
  const std::string address = "unix:path=" + socket.string();
  sessionBus_ = std::make_unique<Process>(
      Launch{{"dbus-daemon", "--session", "--nofork", "--address=" + address},
             x.environment(),
             "",
             (x.directory() / "dbus.log").string(),
             -1});
  // The launcher and dbus-send connect through this socket, so neither may start before it exists.
  // On a throw here or below, the members already built are destroyed, and with them their Process
  // objects.
  if (!waitUntil([&] { return std::filesystem::exists(socket); })) {
    throw std::runtime_error("no session bus:\n" + x.log("dbus.log"));
  }

  environment_ = x.environment();
  // Set before the launcher starts: it and the dbus-send below find the test's bus through this
  // entry.
  environment_["DBUS_SESSION_BUS_ADDRESS"] = address;
  environment_["AT_SPI_BUS_ADDRESS"] = std::nullopt;
  accessibilityBus_ =
      std::make_unique<Process>(Launch{{"/usr/libexec/at-spi-bus-launcher", "--launch-immediately"},
                                       environment_,
                                       "",
                                       (x.directory() / "at-spi.log").string(),
                                       -1});
  // A failed call or an empty address prints no "unix:", so the call is repeated until a real
  // address comes back.
  const bool announced = waitUntil([&] {
    return runCommand({"dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus",
                       "/org/a11y/bus", "org.a11y.Bus.GetAddress"},
                      environment_)
               .output.find("unix:") != std::string::npos;
  });
  if (!announced) {
    throw std::runtime_error("no accessibility bus:\n" + x.log("at-spi.log"));
  }
}

}  // namespace e2e
