#pragma once

#include "shell/text_area/accessibility/text_events.h"

class QAccessibleEvent;
class QObject;

/// What a log view tells accessibility clients: Qt's accessibility events for the view, or, for
/// tests, the events handed to a sink.
class LogViewEvents : public TextEvents {
 public:
  explicit LogViewEvents(QObject* view) : view_(view) {}

  using EventSink = void (*)(QAccessibleEvent* event);
  /// Hands the events to `sink` instead of Qt, which tells clients only while its platform bridge
  /// is active; nullptr hands them to Qt again.
  static void setEventSink(EventSink sink);

  bool listening() const override;
  void textReplaced(int position, const QString& removed, const QString& inserted) override;
  void caretMoved(int offset) override;
  void selectionChanged(int from, int to) override;

 private:
  QObject* view_;
};
