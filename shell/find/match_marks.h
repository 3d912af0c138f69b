#pragma once

#include <cstddef>

#include <QColor>

#include "shell/find/find_query.h"
#include "text/log_text.h"

class LogView;
class QPainter;

/// The colour matches on screen are marked in, under the text: amber, dark enough for the white
/// text to read on it, and plain beside the navy and the selection's highlight.
inline const QColor MarkColour{128, 96, 0};
/// Lines longer than this aren't marked: a paint must not search a line of many MB.
constexpr std::size_t MarkedLineLimit = std::size_t{1} << 20;

/// Marks every match of `query` in the lines of `text` that `view` shows, under the text: a match
/// wrapped over display lines to the right of the first, whole rows between, into the last.
void paintMatchMarks(QPainter& painter, LogView& view, const text::LogText& text,
                     const FindQuery& query);
