#pragma once

#include <deque>
#include <string>

/// The text the error box shows: `message`, with a period appended unless it ends in one.
std::string errorBoxText(const std::string& message);

/// The error boxes of one application: each shows a message in a modal box with the error icon,
/// titled with the application's title. At most one box is open at a time: while one is, the same
/// message again is dropped and any other message waits, once, until the open box is closed.
class ErrorBoxes {
 public:
  /// Shows `message` and returns when the user has closed the box, or at once when a box is open
  /// already (the message then waits for it).
  void show(const std::string& message);

 private:
  bool boxIsOpen_ = false;
  /// The message of the open box first, then those waiting for it to close.
  std::deque<std::string> messages_;
};
