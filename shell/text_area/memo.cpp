#include "shell/text_area/memo.h"

#include <system_error>
#include <utility>

#include <QApplication>
#include <QPalette>
#include <QScrollBar>
#include <QStackedLayout>

#include "platform/available_memory.h"
#include "platform/exception.h"
#include "shell/busy_pointer.h"
#include "shell/text_area/editor_face.h"
#include "shell/text_area/log_view.h"
#include "shell/text_area/shown_text.h"

namespace {

// The log view hands out line breaks as "\n"; the API speaks CR LF.
std::string encodeLfWithCrLf(QString shown) {
  shown.replace(QChar('\n'), QStringLiteral("\r\n"));
  const QByteArray bytes = shown.toUtf8();
  return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

}  // namespace

Memo::Memo(QWidget* parent, int maxDisplayLines)
    : QWidget(parent),
      editor_(new EditorFace(this)),
      logView_(new LogView(text_, this, maxDisplayLines)),
      reads_(
          text_, *logView_, [this](int permille) { emit readingGoesOn(permille); },
          [this] { emit readingEnded(); }),
      faces_(new QStackedLayout(this)) {
  connect(logView_, &LogView::fileChanged, this, &Memo::fileChanged);
  connect(logView_, &LogView::fileUnreadable, this, &Memo::fileUnreadable);
  faces_->setContentsMargins(0, 0, 0, 0);
  faces_->addWidget(editor_);
  faces_->addWidget(logView_);
  faces_->setCurrentWidget(editor_);
  setFocusProxy(editor_);

  // The scroll bars keep the desktop's usual look, whatever colours the text is given.
  QPalette standard = QApplication::palette(editor_->verticalScrollBar());
  standard.setResolveMask(~QPalette::ResolveMask(0));
  for (QScrollBar* bar : {editor_->verticalScrollBar(), editor_->horizontalScrollBar(),
                          logView_->verticalScrollBar(), logView_->horizontalScrollBar()}) {
    bar->setPalette(standard);
  }
  logView_->horizontalScrollBar()->setEnabled(false);
}

Memo::~Memo() {
  dropReadAhead();
  // The view reads the text and tells the screen reader's side: it goes before either of them.
  delete logView_;
}

std::string Memo::text() const {
  if (face_ == Face::LogView)
    return pending_ == Pending::ClearLogView ? std::string() : text_.readBack();
  if (editor_->typedInto())
    return editor_->typedText();
  return text_.readBack();
}

text::TextChange Memo::setLogViewText(std::string_view bytes) {
  return setShownText(text_, *logView_, bytes);
}

void Memo::setText(const std::string& text) {
  paintedAsIs_ = false;
  if (face_ == Face::LogView) {
    if (text.empty() && updateDepth_ > 0) {
      pending_ = Pending::ClearLogView;
      return;
    }
    const bool cleared = std::exchange(pending_, Pending::Nothing) == Pending::ClearLogView;
    if (!setLogViewText(text).changed && cleared)
      showLogViewAsReloaded();
    return;
  }
  if (text.size() > EditorFace::MaximumBytes)
    throw platform::Exception(CapacityExceededMessage);
  if (!setLogViewText(text).changed && !editor_->typedInto())
    return;
  editorTextChanged();
}

void Memo::clear() {
  setText(std::string());
}

void Memo::setLinesText(platform::OpenFile& file, const text::FilePlace* place) {
  paintedAsIs_ = false;
  // The first read of a log of several GB takes seconds.
  const BusyPointer busy(!reads_.waiting() &&
                         file.bytesBeforeHole() > text_.size() + BusyPointer::Worth);
  place = placeFor(text_, file, place);
  const auto read = [&] {
    if (std::optional<AsideRead> made = reads_.take())
      return adoptShownLines(text_, *logView_, std::move(*made)).changed;
    return readShownLines(text_, *logView_, file, platform::availableMemoryBytes(), place).changed;
  };
  if (face_ == Face::LogView) {
    const bool cleared = std::exchange(pending_, Pending::Nothing) == Pending::ClearLogView;
    if (!read() && cleared)
      showLogViewAsReloaded();
    return;
  }
  if (!read() && !editor_->typedInto())
    return;
  editorTextChanged();
}

void Memo::showLogViewAsReloaded() {
  // Emptied and filled again with the same text: shown as any new text is, so that the keys go on
  // from the newest line the reload brings to the top.
  logView_->showAsReloaded();
}

void Memo::editorTextChanged() {
  editor_->forgetTyping();
  if (updateDepth_ > 0) {
    // Within a batch the text may be on its way to the log view; decode it only if it stays here.
    pending_ = Pending::FillEditor;
  } else {
    fillEditor();
  }
}

void Memo::fillEditor() {
  pending_ = Pending::Nothing;
  editor_->fill(text_, CapacityExceededMessage);
}

void Memo::settlePending() {
  switch (std::exchange(pending_, Pending::Nothing)) {
    case Pending::ClearLogView:
      setLogViewText({});
      break;
    case Pending::FillEditor:
      fillEditor();
      break;
    case Pending::Nothing:
      break;
  }
}

void Memo::showLogView() {
  if (face_ == Face::LogView)
    return;
  const bool hadFocus = editor_->hasFocus();
  // What the user typed is the content now; the log view shows it as it stands.
  if (editor_->typedInto())
    setLogViewText(editor_->typedText());
  pending_ = Pending::Nothing;
  editor_->empty();
  face_ = Face::LogView;
  // Sized before it counts the text's display lines, so they are counted once, at the right width.
  logView_->setGeometry(editor_->geometry());
  faces_->setCurrentWidget(logView_);
  setFocusProxy(logView_);
  if (hadFocus)
    logView_->setFocus();
}

void Memo::showEditor() {
  if (face_ == Face::Editor)
    return;
  const bool hadFocus = logView_->hasFocus();
  if (pending_ == Pending::ClearLogView)
    setLogViewText({});
  face_ = Face::Editor;
  fillEditor();
  faces_->setCurrentWidget(editor_);
  setFocusProxy(editor_);
  if (hadFocus)
    editor_->setFocus();
}

void Memo::scheduleFaceCheck() {
  if (faceCheckScheduled_)
    return;
  faceCheckScheduled_ = true;
  QMetaObject::invokeMethod(this, &Memo::checkFace, Qt::QueuedConnection);
}

void Memo::checkFace() {
  faceCheckScheduled_ = false;
  if (!readOnly_ && updateDepth_ == 0)
    showEditor();
}

void Memo::beginUpdate() {
  paintedAsIs_ = false;
  if (updateDepth_++ == 0) {
    editor_->setUpdatesEnabled(false);
    logView_->setUpdatesEnabled(false);
  }
}

void Memo::enablePainting() {
  editor_->setUpdatesEnabled(true);
  logView_->setUpdatesEnabled(true);
}

void Memo::endUpdate() {
  paintedAsIs_ = false;
  if (updateDepth_ == 0)
    return;
  if (--updateDepth_ > 0)
    return;
  // Painting comes back on whatever settling throws: else both faces would stay blank until the
  // next reload.
  try {
    settlePending();
  } catch (...) {
    enablePainting();
    throw;
  }
  enablePainting();
  if (!readOnly_ && face_ == Face::LogView)
    scheduleFaceCheck();
  repaintNow();
}

void Memo::setReadOnly(bool readOnly) {
  paintedAsIs_ = false;
  readOnly_ = readOnly;
  editor_->setReadOnly(readOnly);
  if (readOnly) {
    // Read-only still means the keyboard can move the caret and select, as in any edit field.
    editor_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    showLogView();
  } else if (face_ == Face::LogView) {
    if (updateDepth_ == 0) {
      showEditor();
    } else {
      scheduleFaceCheck();
    }
  }
}

bool Memo::isReadOnly() const {
  return readOnly_;
}

int Memo::lineCount() {
  settlePending();
  if (face_ == Face::Editor)
    return editor_->lineCount();
  const int lines = logView_->lineCount();
  // Laying out for a paint or a resize may have found the text too big, with nobody to tell.
  dropRefusedText(text_, *logView_);
  return lines;
}

void Memo::scrollLines(int lines) {
  paintedAsIs_ = false;
  settlePending();
  if (face_ == Face::LogView)
    logView_->scrollLines(lines);
  else
    editor_->scrollLines(lines);
}

int Memo::firstVisibleLine() {
  return verticalScrollValue();
}

int Memo::verticalScrollValue() {
  settlePending();
  return face_ == Face::LogView ? logView_->verticalScrollBar()->value()
                                : editor_->verticalScrollBar()->value();
}

int Memo::verticalScrollMaximum() {
  settlePending();
  return face_ == Face::LogView ? logView_->verticalScrollBar()->maximum()
                                : editor_->scrollMaximum();
}

int Memo::horizontalScrollMaximum() const {
  return face_ == Face::LogView ? logView_->horizontalScrollBar()->maximum()
                                : editor_->horizontalScrollBar()->maximum();
}

void Memo::repaintNow() {
  settlePending();
  // A reload repaints at the end of its batch and once more right after it; with nothing changed
  // and no event run in between, the second would paint the same pixels again.
  if (paintedAsIs_)
    return;
  QAbstractScrollArea* shown = face_ == Face::LogView ? static_cast<QAbstractScrollArea*>(logView_)
                                                      : static_cast<QAbstractScrollArea*>(editor_);
  shown->viewport()->update();
  shown->repaint();
  paintedAsIs_ = true;
  // Whatever runs once events do (a key, a resize) may change what is shown.
  QMetaObject::invokeMethod(
      this, [this] { paintedAsIs_ = false; }, Qt::QueuedConnection);
}

std::string Memo::selectedText() const {
  if (face_ == Face::LogView)
    return encodeLfWithCrLf(logView_->selectedText());
  return editor_->selectedBytes();
}
