#pragma once

#include <string>
#include <string_view>

/// Whether every CR in `text` is followed by LF and every LF preceded by CR.
bool lineBreaksAreCrLf(std::string_view text);

/// `text` with every line break (CR LF, lone CR, lone LF) made CR LF.
std::string withCrLfLineBreaks(std::string text);
