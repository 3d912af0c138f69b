#pragma once

#include <QWidget>

/// What a screen reader is to say while the keys stay elsewhere, "nicht gefunden" say: a
/// notification, shown for each thing said and hidden otherwise, so that a window coming up says
/// nothing old. It takes no room on screen. A changed name or description of the focused widget
/// would do, but not every screen reader says those.
class Announcement : public QWidget {
  Q_OBJECT

 public:
  explicit Announcement(QWidget* parent);

  /// Has a screen reader say `words` now.
  void say(const QString& words);
};
