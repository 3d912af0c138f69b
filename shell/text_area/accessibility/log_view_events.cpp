/*
 * Builds each Qt text event on the stack and sends it through one function, to the sink if one is
 * set, otherwise to Qt.
 */
#include "shell/text_area/accessibility/log_view_events.h"

#include <QAccessible>

namespace {

// One sink for all instances; an event dies once its sender returns, so a sink must copy what it
// keeps.
LogViewEvents::EventSink eventSink = nullptr;

void send(QAccessibleEvent& event) {
  if (eventSink != nullptr)
    eventSink(&event);
  else
    QAccessible::updateAccessibility(&event);
}

}  // namespace

void LogViewEvents::setEventSink(EventSink sink) {
  eventSink = sink;
}

// A sink counts as a listener, so ScreenReaderText works out changes even while Qt's accessibility
// is inactive.
bool LogViewEvents::listening() const {
  return eventSink != nullptr || QAccessible::isActive();
}

void LogViewEvents::textReplaced(int position, const QString& oldText, const QString& inserted) {
  if (oldText.isEmpty() && inserted.isEmpty())
    return;
  // Empty old text with "ab" at 5 gives an insert at 5.
  if (oldText.isEmpty()) {
    QAccessibleTextInsertEvent event(view_, position, inserted);
    send(event);
  } else if (inserted.isEmpty()) {
    QAccessibleTextRemoveEvent event(view_, position, oldText);
    send(event);
  } else {
    QAccessibleTextUpdateEvent event(view_, position, oldText, inserted);
    send(event);
  }
}

void LogViewEvents::caretMoved(int offset) {
  QAccessibleTextCursorEvent event(view_, offset);
  send(event);
}

void LogViewEvents::selectionChanged(int from, int to) {
  QAccessibleTextSelectionEvent event(view_, from, to);
  send(event);
}
