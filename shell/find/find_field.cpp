#include "shell/find/find_field.h"

#include <QKeyEvent>
#include <QLabel>

#include "shell/colours.h"
#include "shell/find/announcement.h"

FindField::FindField(QWidget* parent)
    : QLineEdit(parent), status_(new QLabel(this)), announcement_(new Announcement(this)) {
  setPlaceholderText(QStringLiteral("Suchen"));
  setAccessibleName(QStringLiteral("Suchen"));
  setStyleSheet(
      QStringLiteral("QLineEdit { color: white; background: rgb(0, 0, 128);"
                     " border: 1px solid rgb(192, 192, 192); padding: 0 2px; }"));
  QPalette placeholder = palette();
  placeholder.setColor(QPalette::PlaceholderText, colours::Silver);
  setPalette(placeholder);
  status_->setObjectName(QStringLiteral("FindStatus"));
  // Styled as the field is: its style sheet would otherwise decide the label's colours.
  status_->setStyleSheet(
      QStringLiteral("QLabel { color: rgb(192, 192, 192); background: transparent; }"));
  status_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

void FindField::setStatus(const QString& status) {
  status_->setText(status);
  placeStatus();
  // Also to be read with the field, where a screen reader asks for it.
  setAccessibleDescription(status);
}

void FindField::announce(const QString& words) {
  announcement_->say(words);
}

QString FindField::status() const {
  return status_->text();
}

void FindField::keyPressEvent(QKeyEvent* event) {
  if (event->matches(QKeySequence::Copy) && !hasSelectedText()) {
    emit copyAsked();
    event->accept();
    return;
  }
  const bool shift = event->modifiers() & Qt::ShiftModifier;
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_F3:
      emit stepAsked(shift ? FindDirection::Newer : FindDirection::Older);
      event->accept();
      return;
    case Qt::Key_Escape:
      emit closeAsked();
      event->accept();
      return;
    default:
      QLineEdit::keyPressEvent(event);
  }
}

void FindField::resizeEvent(QResizeEvent* event) {
  QLineEdit::resizeEvent(event);
  placeStatus();
}

void FindField::hideEvent(QHideEvent* event) {
  QLineEdit::hideEvent(event);
  // Left shown, the last thing said would be said again when the field comes back.
  announcement_->hide();
}

void FindField::placeStatus() {
  // Typed text stops short of the status, which keeps the right of the field.
  const int width =
      status_->text().isEmpty() ? 0 : status_->fontMetrics().horizontalAdvance(status_->text()) + 8;
  status_->setGeometry(this->width() - width - 3, 1, width, height() - 2);
  setTextMargins(0, 0, width, 0);
}
