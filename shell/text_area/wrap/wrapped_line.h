#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <QString>
#include <QStringView>

class QTextLayout;

/// One text line as the word wrap broke it into display lines, for painting: its characters
/// (controls as they are, not as their pictures) and where each of its display lines begins
/// (starts.front() is 0). The display lines of the whole text are LogLayout's.
struct WrappedLine {
  /// Display lines a huge line decodes at a time.
  static constexpr int PartsPerWindow = 64;

  /// The line's characters; empty for a huge line, whose characters are decoded a window of
  /// display lines at a time, from `bytes`, when they are asked for.
  QString text;
  std::vector<int> starts;
  /// How many UTF-16 units the whole line has.
  int length = 0;
  /// Whether the line holds characters Qt must shape or reorder (right-to-left, joined or
  /// clustered scripts, emoji sequences). Each of its display lines is then set by Qt on its own,
  /// from the breaks the word wrap chose: see LineGeometry::shapedPart.
  bool shaped = false;
  /// Whether the line reads right to left (its first strong character does).
  bool rightToLeft = false;
  /// Qt's layouts of the display lines of a shaped line painted or hit lately, by display line.
  mutable std::unordered_map<int, std::shared_ptr<QTextLayout>> shapedParts;

  /// Gives the bytes [from, to) of the line; may throw when they can't be had any more.
  using ByteSource = std::function<std::string(std::size_t from, std::size_t to)>;

  /// A huge line's bytes, asked for whenever a window is decoded: held or fetched from the file,
  /// only the window's.
  ByteSource bytes;
  /// For a huge line, where display line k * PartsPerWindow begins in its bytes, for each k; empty
  /// for a line held in `text`.
  std::vector<std::size_t> windowStarts;
  /// A huge line's length in bytes.
  std::size_t byteLength = 0;
  /// The windows of a huge line decoded lately, by k.
  mutable std::unordered_map<int, QString> windows;

  int partCount() const { return static_cast<int>(starts.size()); }
  int partBegin(int part) const { return starts[part]; }
  int partEnd(int part) const { return part + 1 < partCount() ? starts[part + 1] : length; }
  /// The display line that holds `column`; where the line wraps belongs to the later one.
  int partOf(int column) const {
    return static_cast<int>(std::upper_bound(starts.begin() + 1, starts.end(), column) -
                            starts.begin()) -
           1;
  }
  /// The characters of display line `part`; good until another display line's are asked for.
  QStringView partText(int part) const;
  /// The UTF-16 unit at `column`.
  QChar at(int column) const {
    const int part = partOf(column);
    return partText(part)[column - partBegin(part)];
  }
  /// The column one step (a whole character or cluster) before (`direction` -1) or after (1)
  /// `column`, kept within the line.
  int nextColumn(int column, int direction) const;
  /// How much of display line `part` of a shaped line Qt lays out: all but the blanks that end it.
  int shapedLength(int part) const;
};
