#include "shell/application.h"

#include <exception>
#include <new>

#include <QIcon>
#include <QThreadPool>

#include "platform/exception.h"
#include "shell/error_box.h"
#include "shell/german_qt_texts.h"
#include "shell/pooled_thread.h"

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
  // Qt's raster engine splits a fill of more than about a hundred spans (a scroll bar's long
  // lines, say) among the pooled threads, and waits for them. This window's fills are a few
  // kilobytes: waking a thread costs more than the fill, and a dozen threads woken at every
  // reload made a quiet log cost a tenth of a core. One pooled thread keeps Qt's hand-over but
  // wakes one thread; kept from now on, no fill waits for a thread that memory running out
  // didn't let start. Nothing of ours uses the pool.
  keepOnePooledThread(*QThreadPool::globalInstance());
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
