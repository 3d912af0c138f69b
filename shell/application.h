#pragma once

#include <QApplication>

#include "shell/error_box.h"

/// The program's application object: its title and icon, shared by all its windows, and the last
/// stop for exceptions that escape an event handler, which it shows in the error box before the
/// event loop goes on.
class Application : public QApplication {
 public:
  /// Title of the application and of its error boxes.
  static constexpr const char* Title = "Zeilwacht";

  /// `argc` and `argv` must outlive the object; Qt reads its own options from them.
  Application(int& argc, char** argv);

  bool notify(QObject* receiver, QEvent* event) override;

 private:
  ErrorBoxes errorBoxes_;
};
