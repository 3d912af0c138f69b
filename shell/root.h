#pragma once

#include <memory>
#include <string>

#include <QWidget>

#include "core/file_watcher.h"
#include "core/window_operations.h"
#include "platform/clock.h"
#include "platform/file_system.h"

class FindBar;
class QLabel;
class ScreenReaderText;
class QProgressBar;
class QTimer;
class Memo;

/// The main window: the file's text in `Memo1`, the watcher's status in the caption, a credit
/// line in `Label1`, and the poll timer `ti_fileread` whose every event runs one poll tick. It
/// carries out the window operations for the watcher it owns.
class Tf_root : public QWidget, public core::WindowOperations {
  Q_OBJECT

 public:
  /// Client area size; fixed, the window can't be resized or maximized.
  static constexpr int ClientWidth = 794;
  static constexpr int ClientHeight = 506;
  /// Poll timer period in milliseconds.
  static constexpr int PollInterval = 200;

  /// Builds the window and its components and runs FormCreate, which takes the file to watch from
  /// the command line `argc`/`argv` (kept only for that call). Sets `f_root` to the new window.
  Tf_root(int argc, const char* const* argv, QWidget* parent = nullptr);
  ~Tf_root() override;

  // The components, in creation order; owned by the window.
  QLabel* Label1 = nullptr;
  Memo* Memo1 = nullptr;
  QTimer* ti_fileread = nullptr;
  /// How far a read that takes time has come; hidden but while one runs.
  QProgressBar* ProgressBar1 = nullptr;

  void setCaption(const std::string& caption) override;
  void replaceText(const std::string& text) override;
  void beginUpdate() override;
  void endUpdate() override;
  void readAhead(core::Snapshot& snapshot) override;
  void dropReadAhead() override;
  void readAside(core::Snapshot& snapshot) override;
  void clearLines() override;
  void setLinesText(core::Snapshot& snapshot) override;
  void setReadOnly(bool readOnly) override;
  int lineCount() override;
  void scrollLines(int lines) override;
  void repaintNow() override;
  void setTimerEnabled(bool enabled) override;
  void processPendingEvents() override;

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  /// Moves the window so that its frame stands centred on its screen, where the window manager
  /// lets it place itself.
  void centreFrame();
  void FormCreate(int argc, const char* const* argv);
  void ti_filereadTimer();
  /// The text area found the file changed under its lines: it is read again at once, or, when a
  /// tick runs now, at the next one.
  void reloadAtOnce();

  /// What screen readers meet of the text area.
  std::unique_ptr<ScreenReaderText> screenReaderText_;
  platform::RealFileSystem files_;
  platform::RealClock clock_;
  core::FileWatcher watcher_;
  /// Find in the log, in the strip under the text.
  FindBar* find_ = nullptr;
  bool frameCentred_ = false;
  bool ticking_ = false;
};

/// `caption` as the title bar shows it: decoded as UTF-8, other bytes as Windows-1252 (see
/// decodeLogBytes), and every C0 control and DEL, tabs and line breaks too, as its control picture.
QString visibleCaption(const std::string& caption);

/// The one main window, from the start of its construction to its destruction; null otherwise.
extern Tf_root* f_root;
