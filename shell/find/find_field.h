#pragma once

#include <QLineEdit>

#include "shell/find/text_search.h"

class Announcement;
class QLabel;

/// The one-line find field in the strip under the text: white on navy in a thin silver frame,
/// "Suchen" while empty, and right of what is typed the finder's status. Enter and F3 ask for the
/// next older match, Shift+Enter and Shift+F3 for the next newer one, Esc closes it; Ctrl+C copies
/// the match shown unless part of the query is selected.
class FindField : public QLineEdit {
  Q_OBJECT

 public:
  explicit FindField(QWidget* parent = nullptr);

  /// Shows `status` right of what is typed ("3 von 1.234", "nicht gefunden").
  void setStatus(const QString& status);
  QString status() const;
  /// Has a screen reader say `words`: what a search the user asked for ended with.
  void announce(const QString& words);

 signals:
  void stepAsked(FindDirection direction);
  /// Esc was pressed.
  void closeAsked();
  /// Ctrl+C with nothing of the query selected: the match shown is what there is to copy.
  void copyAsked();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void placeStatus();

  QLabel* const status_;
  Announcement* const announcement_;
};
