/*
 * Turns ranges of places in a log text into the characters shown there. Selection puts its two
 * ends in order and hands them to textBetween, which decodes one line at a time; columns count
 * UTF-16 units of the decoded line, not bytes.
 */
#include "shell/text_area/selection.h"

#include <algorithm>

#include "shell/text_area/wrap/byte_decoding.h"

QString decodedLine(const text::LogText& text, std::size_t line) {
  if (line >= text.lineCount())
    return {};
  return decodeLogBytes(text.fetchLine(line));
}

TextPosition endOf(const text::LogText& text) {
  const std::size_t lines = text.lineCount();
  if (lines == 0)
    return {};
  if (text.endsWithLineBreak())
    return {lines, 0};
  return {lines - 1, static_cast<int>(decodedLine(text, lines - 1).size())};
}

QString textBetween(const text::LogText& text, TextPosition from, TextPosition to) {
  if (to < from)
    std::swap(from, to);
  QString between;
  if (from == to)
    return between;
  // An end at {lineCount(), 0} names no stored line: the loop stops before it, and the last line,
  // not being to.line, has already added its break.
  for (std::size_t line = from.line; line <= to.line && line < text.lineCount(); ++line) {
    const QString decoded = decodedLine(text, line);
    const int begin =
        std::min(line == from.line ? from.column : 0, static_cast<int>(decoded.size()));
    const int end = line == to.line ? std::min(to.column, static_cast<int>(decoded.size()))
                                    : static_cast<int>(decoded.size());
    between += QStringView(decoded).mid(begin, std::max(end - begin, 0));
    if (line != to.line)
      between += u'\n';
  }
  return between;
}

QString Selection::selectedText(const text::LogText& text) const {
  const auto [from, to] = range();
  return textBetween(text, from, to);
}
