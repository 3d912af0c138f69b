#pragma once

#include <string>

/// The text the error box shows: `message`, with a period appended unless it ends in one.
std::string errorBoxText(const std::string& message);

/// Shows `message` in a modal box with the error icon, titled with the application's title, and
/// returns when the user has closed it. At most one box is open at a time: while one is, the same
/// message again is dropped and any other message waits, once, until the open box is closed.
void showErrorBox(const std::string& message);
