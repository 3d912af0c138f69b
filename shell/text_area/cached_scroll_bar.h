#pragma once

#include <QImage>
#include <QScrollBar>
#include <QStyleOptionSlider>

/// A scroll bar that paints from a picture of itself while nothing it shows has changed. Every
/// reload repaints the text area several times (the batch's end, the repaint after it), mostly
/// over a scroll bar that looks as before, and the style draws a scroll bar line by line: each of
/// its long lines is one fill that Qt's raster engine splits among pooled threads, so a plain
/// repaint of an unchanged bar woke a dozen threads many times over. A range and a position that
/// put the slider where it was count as unchanged: a line appended to a big log changes both.
class CachedScrollBar : public QScrollBar {
 public:
  explicit CachedScrollBar(Qt::Orientation orientation, QWidget* parent = nullptr);

  /// How often the style was asked to draw the bar; for tests.
  int drawnByStyle() const { return drawnByStyle_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  /// What the range and the position make of the bar's look.
  struct Look {
    QRect slider;
    bool atMinimum = false;
    bool atMaximum = false;
    bool operator==(const Look&) const = default;
  };
  Look lookOf(const QStyleOptionSlider& option) const;
  /// Whether `option` shows what the picture shows.
  bool pictured(const QStyleOptionSlider& option, qreal pixelRatio) const;

  QImage picture_;
  QStyleOptionSlider pictured_;
  Look picturedLook_;
  int drawnByStyle_ = 0;
};
