#include "shell/text_area/wrap/wrapped_line.h"

#include <algorithm>

#include "shell/text_area/wrap/byte_decoding.h"
#include "shell/text_area/wrap/character_classes.h"
#include "shell/text_area/wrap/shaped_widths.h"

// A line held as UTF-16 answers from its text. A huge line holds only where its display lines
// begin and, every PartsPerWindow of them, where that display line begins in its bytes: a window
// of display lines is decoded from there when one of them is asked for, and the few decoded
// lately are kept. Only a window's bytes are asked for, anew each time, from the text or the file.

QStringView WrappedLine::partText(int part) const {
  const int begin = partBegin(part);
  const int size = partEnd(part) - begin;
  if (windowStarts.empty())
    return QStringView(text).mid(begin, size);
  const int window = part / PartsPerWindow;
  auto known = windows.find(window);
  if (known == windows.end()) {
    // A screenful takes a window or two; paging through the line must not keep them all.
    constexpr std::size_t MaxWindows = 8;
    if (windows.size() >= MaxWindows)
      windows.clear();
    const std::size_t from = windowStarts[window];
    const std::size_t to = static_cast<std::size_t>(window) + 1 < windowStarts.size()
                               ? windowStarts[window + 1]
                               : byteLength;
    QString decoded;
    appendDecodedLogBytes(bytes(from, to), decoded);
    known = windows.emplace(window, std::move(decoded)).first;
  }
  return QStringView(known->second).mid(begin - partBegin(window * PartsPerWindow), size);
}

int WrappedLine::nextColumn(int column, int direction) const {
  if (shaped && windowStarts.empty())
    return static_cast<int>(clusterStep(text, column, direction));
  if (shaped) {
    // A huge line: clusters don't reach across display lines, so the one that holds the place
    // (or, stepping back from its start, the one before) has the step.
    int part = partOf(column);
    if (direction < 0 && part > 0 && column == partBegin(part))
      --part;
    return partBegin(part) +
           static_cast<int>(clusterStep(partText(part), column - partBegin(part), direction));
  }
  int next = std::clamp(column + direction, 0, length);
  // Never stop between the halves of a surrogate pair.
  if (next > 0 && next < length && at(next).isLowSurrogate())
    next += direction;
  return next;
}

int WrappedLine::shapedLength(int part) const {
  const QStringView shown = partText(part);
  qsizetype end = shown.size();
  while (end > 0 && isBlank(shown[end - 1].unicode()))
    --end;
  return static_cast<int>(end);
}
