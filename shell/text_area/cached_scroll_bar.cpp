#include "shell/text_area/cached_scroll_bar.h"

#include <QPainter>
#include <QStyle>

CachedScrollBar::CachedScrollBar(Qt::Orientation orientation, QWidget* parent)
    : QScrollBar(orientation, parent) {}

CachedScrollBar::Look CachedScrollBar::lookOf(const QStyleOptionSlider& option) const {
  // What a style draws of the range and the position: where the slider stands and how long it
  // is, and whether the arrows can still move it. A log that grows by a line moves neither by a
  // pixel, mostly.
  return {style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this),
          option.sliderPosition <= option.minimum, option.sliderPosition >= option.maximum};
}

bool CachedScrollBar::pictured(const QStyleOptionSlider& option, qreal pixelRatio) const {
  const QStyleOptionSlider& last = pictured_;
  return !picture_.isNull() && picture_.devicePixelRatio() == pixelRatio &&
         option.rect == last.rect && option.state == last.state &&
         option.direction == last.direction && option.palette == last.palette &&
         lookOf(option) == picturedLook_ && option.orientation == last.orientation &&
         option.upsideDown == last.upsideDown && option.subControls == last.subControls &&
         option.activeSubControls == last.activeSubControls;
}

void CachedScrollBar::paintEvent(QPaintEvent* event) {
  // Under the mouse the bar shows which of its parts is hovered or pressed, which only Qt's own
  // painting knows; such moments are few and short.
  if (underMouse() || isSliderDown()) {
    picture_ = QImage();
    QScrollBar::paintEvent(event);
    return;
  }
  QStyleOptionSlider option;
  initStyleOption(&option);
  option.subControls = QStyle::SC_All;
  const qreal pixelRatio = devicePixelRatioF();
  if (!pictured(option, pixelRatio)) {
    // Drawn on transparency and laid over what is below, as the style would draw it in place.
    picture_ = QImage(size() * pixelRatio, QImage::Format_ARGB32_Premultiplied);
    picture_.setDevicePixelRatio(pixelRatio);
    picture_.fill(Qt::transparent);
    QPainter painter(&picture_);
    style()->drawComplexControl(QStyle::CC_ScrollBar, &option, &painter, this);
    pictured_ = option;
    picturedLook_ = lookOf(option);
    ++drawnByStyle_;
  }
  QPainter(this).drawImage(0, 0, picture_);
}
