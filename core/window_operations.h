#pragma once

#include <string>

#include "core/snapshot.h"

namespace core {

/// The operations the watcher performs on the main window. The real window implements them on
/// Qt; tests record them. Texts are the file's bytes; the file's lines read back with CR LF.
class WindowOperations {
 public:
  virtual ~WindowOperations() = default;

  /// The window's title-bar text; nothing happens when it is unchanged.
  virtual void setCaption(const std::string& caption) = 0;
  /// Replaces the text area's whole content with `text` as it stands; no-op when unchanged.
  virtual void replaceText(const std::string& text) = 0;
  /// Nesting counter: 0 -> 1 stops repainting, 1 -> 0 repaints once at once.
  virtual void beginUpdate() = 0;
  virtual void endUpdate() = 0;
  /// Reads the snapshot's lines apart from what the text area shows, when that read may take
  /// time, and returns once it is done; meanwhile the window goes on handling events (painting,
  /// scrolling, the screen reader) from the text it shows, which doesn't change. The next
  /// setLinesText of this snapshot then makes them the content. Never throws: a read that failed
  /// fails that setLinesText.
  virtual void readAside(Snapshot& snapshot) = 0;
  /// Starts reading the snapshot's lines as readAside would, and returns at once: a readAside of
  /// this snapshot then only waits for what is left of that read. The snapshot must live until
  /// that readAside, or dropReadAhead, which stops the read. Never throws.
  virtual void readAhead(Snapshot& snapshot) = 0;
  virtual void dropReadAhead() = 0;
  /// Empties the text area.
  virtual void clearLines() = 0;
  /// Makes the snapshot's lines the content, each ended by CR LF; nothing changes when they are
  /// the lines shown. Reads the snapshot, unless readAside did. Throws Exception("Text
  /// überschreitet Memo-Kapazität") when the text area can't hold them, Exception("Zu wenig
  /// Arbeitsspeicher") when memory can't.
  virtual void setLinesText(Snapshot& snapshot) = 0;
  virtual void setReadOnly(bool readOnly) = 0;
  /// Display lines after word wrap, less a trailing empty one.
  virtual int lineCount() = 0;
  /// Scrolls the view `lines` display lines down (up when negative); at most until the last line
  /// stands at the top.
  virtual void scrollLines(int lines) = 0;
  /// Invalidates the text area and paints it now.
  virtual void repaintNow() = 0;
  /// The poll timer; enabling starts a fresh period, setting the current value does nothing.
  virtual void setTimerEnabled(bool enabled) = 0;
  /// Lets the event loop handle what is pending, once, without waiting for new events.
  virtual void processPendingEvents() = 0;
};

}  // namespace core
