#pragma once

#include <string>

/// The text the error box shows: `message`, with a period appended unless it ends in one.
std::string errorBoxText(const std::string& message);

/// Shows `message` in a modal box with the error icon, titled with the application's title, and
/// returns when the user has closed it.
void showErrorBox(const std::string& message);
