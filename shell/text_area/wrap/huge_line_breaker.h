#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "shell/text_area/wrap/common_line_breaker.h"
#include "shell/text_area/wrap/glyph_advances.h"
#include "shell/text_area/wrap/shaped_run_breaker.h"
#include "shell/text_area/wrap/wrapped_line.h"

/// Breaks a huge line into display lines a piece of its bytes at a time, so that it is never held
/// as UTF-16 whole, with the same decisions as for a line decoded whole.
class HugeLineBreaker {
 public:
  /// Display lines `width` (1/64 px) wide; pieces of about `pieceBytes`.
  HugeLineBreaker(GlyphAdvances& advances, CommonLineBreaker& common, ShapedRunBreaker& shaped,
                  std::int64_t width, std::size_t pieceBytes)
      : advances_(advances),
        common_(common),
        shaped_(shaped),
        width_(width),
        pieceBytes_(pieceBytes) {}

  /// Finds where the display lines of `bytes` begin, and where its windows of display lines begin
  /// in it when `windows` is set (WrappedLine::windowStarts). False, with `layout` to be made
  /// again, for a shaped line that can't be cut into pieces between its runs.
  bool breakLine(std::string_view bytes, WrappedLine& layout, bool windows);

 private:
  /// breakLine for a line of common characters; false for one that holds others.
  bool breakCommonPieces(std::string_view bytes, WrappedLine& layout);
  /// breakLine for a shaped line; false where it finds no place to cut it.
  bool breakShapedPieces(std::string_view bytes, WrappedLine& layout);

  GlyphAdvances& advances_;
  CommonLineBreaker& common_;
  ShapedRunBreaker& shaped_;
  std::int64_t width_;
  std::size_t pieceBytes_;
};
