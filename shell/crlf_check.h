#pragma once

#include <string_view>

/// Whether every CR in `text` is followed by LF and every LF preceded by CR.
bool lineBreaksAreCrLf(std::string_view text);
