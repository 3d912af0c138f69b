#include "shell/text_area/selection.h"

#include <algorithm>

#include "shell/text_area/byte_decoding.h"

QString decodedLine(const text::LogText& text, std::size_t line) {
  if (line >= text.lineCount())
    return {};
  return decodeLogBytes(text.line(line));
}

TextPosition endOf(const text::LogText& text) {
  const std::size_t lines = text.lineCount();
  if (lines == 0)
    return {};
  if (text.endsWithLineBreak())
    return {lines, 0};
  return {lines - 1, static_cast<int>(decodedLine(text, lines - 1).size())};
}

QString Selection::selectedText(const text::LogText& text) const {
  const auto [from, to] = range();
  QString selected;
  if (from == to)
    return selected;
  for (std::size_t line = from.line; line <= to.line; ++line) {
    const QString decoded = decodedLine(text, line);
    const int begin =
        std::min(line == from.line ? from.column : 0, static_cast<int>(decoded.size()));
    const int end = line == to.line ? std::min(to.column, static_cast<int>(decoded.size()))
                                    : static_cast<int>(decoded.size());
    selected += QStringView(decoded).mid(begin, std::max(end - begin, 0));
    if (line != to.line)
      selected += u'\n';
  }
  return selected;
}
