#include "shell/application.h"

#include <exception>
#include <new>

#include <QIcon>

#include "platform/exception.h"
#include "shell/error_box.h"
#include "shell/german_qt_texts.h"

// The icon lives in a resource compiled into the shell library, whose registration the linker
// would drop unless something names it. Q_INIT_RESOURCE must be used outside any namespace.
static void registerResources() {
  Q_INIT_RESOURCE(zeilwacht);
}

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {
  registerResources();
  // Only the name: a display name would be appended to every window caption.
  setApplicationName(Title);
  setDesktopFileName("zeilwacht");
  setWindowIcon(QIcon(":/zeilwacht.png"));
  installGermanQtTexts(*this);
}

bool Application::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::bad_alloc&) {
    errorBoxes_.show(platform::OutOfMemoryMessage);
  } catch (const std::exception& error) {
    errorBoxes_.show(error.what());
  } catch (...) {
    errorBoxes_.show("Unbekannter Fehler");
  }
  return false;
}
