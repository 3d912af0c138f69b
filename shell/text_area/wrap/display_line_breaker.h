#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "shell/text_area/wrap/glyph_advances.h"

// The greedy choice of breaks from the measures alone: whoever cuts a line into units (characters,
// runs shaped as a whole, clusters) hands them here in order, already measured, and learns where
// each display line after the first begins. Counting and laying out both break with this class, so
// the lines counted are the lines painted.

/// An advance that takes the pen past the edge of any line.
inline constexpr std::int32_t PastAnyEdge = 1 << 30;

/// A piece of a line the breaker places: a character, or a run shaped as a whole, or a cluster of
/// a shaped run too wide for any display line.
struct WrapUnit {
  int begin;             // column where it begins
  std::int64_t advance;  // how far it moves the pen; a tab's depends on where the pen is
  bool tab = false;
  bool blank = false;  // a space or tab: the line may break after it and it may hang past the edge
  bool breakBefore = false;  // a display line may begin here
  bool clings = false;       // begins with a character that stands on the one before it (a joiner)
};

/// Breaks a line into display lines `width` (1/64 px) wide as its units come: a display line breaks
/// at the last break opportunity that lets the next unit fit, or, for a word wider than the line,
/// before the unit that reaches the edge (or before the one before it, where that unit clings to
/// it); blanks may hang past the edge. Keeps only the units since the last break opportunity.
class DisplayLineBreaker {
 public:
  /// The column where each display line after the first begins is appended to `starts`, when given.
  DisplayLineBreaker(std::int64_t width, const GlyphAdvances& advances,
                     std::vector<int>* starts = nullptr)
      : width_(width), advances_(advances), starts_(starts) {}

  void add(const WrapUnit& unit) {
    if (unit.blank) {
      x_ += advanceOf(unit);
      place(unit);
      return;
    }
    if (unit.breakBefore) {
      word_.clear();
      wordStartsLine_ = unitsOnLine_ == 0;
    }
    if (unit.advance > 0 && x_ + unit.advance > width_ && unitsOnLine_ > 0) {
      if (!wordStartsLine_) {
        // Move the word begun at the last break opportunity down to a display line of its own.
        breakAt(word_.empty() ? unit.begin : word_.front().begin);
        x_ = 0;
        for (const WrapUnit& placed : word_)
          x_ += advanceOf(placed);
        unitsOnLine_ = word_.size();
        wordStartsLine_ = true;
        if (word_.empty() || last_->begin == word_.front().begin)
          last_.reset();  // on the display line before, or it begins this one now
      }
      if (x_ + unit.advance > width_ && unitsOnLine_ > 0) {
        // The word alone is wider than the line: break inside it, before this unit, or before
        // the one it clings to (a joiner or a mark after a space) where that isn't the first.
        word_.clear();
        x_ = 0;
        unitsOnLine_ = 0;
        if (unit.clings && last_.has_value()) {
          const WrapUnit before = *last_;
          breakAt(before.begin);
          x_ = advanceOf(before);
          place(before);
        } else {
          breakAt(unit.begin);
        }
      }
    }
    x_ += unit.advance;
    place(unit);
  }

  /// How many display lines the units so far take.
  int lines() const { return breaks_ + 1; }

 private:
  std::int64_t advanceOf(const WrapUnit& unit) const {
    return unit.tab ? advances_.tabAdvance(x_) : unit.advance;
  }
  void breakAt(int column) {
    ++breaks_;
    if (starts_ != nullptr)
      starts_->push_back(column);
  }
  void place(const WrapUnit& unit) {
    // The unit before a clinging one moves with it, unless it begins the display line.
    if (unitsOnLine_ > 0)
      last_ = unit;
    else
      last_.reset();
    // Only where the word begins and the pen after it matter, and a tab's advance: untabbed units
    // in a row are kept as one, so a word of any length holds a unit per tab.
    if (!unit.tab && !word_.empty() && !word_.back().tab)
      word_.back().advance += unit.advance;
    else
      word_.push_back(unit);
    ++unitsOnLine_;
  }

  const std::int64_t width_;
  const GlyphAdvances& advances_;
  std::vector<int>* const starts_;
  int breaks_ = 0;
  std::vector<WrapUnit> word_;  // what stands since the last break opportunity on the display line
  std::size_t unitsOnLine_ = 0;
  bool wordStartsLine_ = true;    // the display line has no break opportunity after its start
  std::optional<WrapUnit> last_;  // the unit placed last, unless it begins the display line
  std::int64_t x_ = 0;
};
