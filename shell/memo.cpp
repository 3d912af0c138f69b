#include "shell/memo.h"

#include <algorithm>
#include <climits>
#include <utility>

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QPalette>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStackedLayout>
#include <QTextBlock>
#include <QTextDocument>

#include "platform/available_memory.h"
#include "platform/exception.h"
#include "shell/busy_pointer.h"
#include "shell/byte_decoding.h"

// The editor face is a plain text editor in "center on scroll" mode: that mode lets the vertical
// scroll bar run until the last display line stands at the top, as the log view does, with the
// empty rest of the view below it. The editor keeps lines as blocks, so the text goes in line by
// line and comes back out with CR LF between them.

namespace {

// Positions in the editor's document are ints; a text of more bytes than that can't be held
// (decoding never yields more UTF-16 units than there were bytes).
constexpr std::size_t MaximumEditorBytes = INT_MAX - 1;

// How far text stands off the border, like a native edit control's small inner margin.
constexpr int InnerMargin = 2;

// The editor hands out paragraph breaks as U+2029 and the log view "\n"; the API speaks CR LF.
std::string encodeWithCrLf(QString shown) {
  shown.replace(QChar::ParagraphSeparator, QStringLiteral("\r\n"));
  const QByteArray bytes = shown.toUtf8();
  return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

std::string encodeLfWithCrLf(QString shown) {
  shown.replace(QChar('\n'), QStringLiteral("\r\n"));
  return encodeWithCrLf(std::move(shown));
}

}  // namespace

Memo::Memo(QWidget* parent, int maxDisplayLines)
    : QWidget(parent),
      editor_(new QPlainTextEdit(this)),
      logView_(new LogView(this, maxDisplayLines)),
      faces_(new QStackedLayout(this)) {
  faces_->setContentsMargins(0, 0, 0, 0);
  faces_->addWidget(editor_);
  faces_->addWidget(logView_);
  faces_->setCurrentWidget(editor_);
  setFocusProxy(editor_);

  editor_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  editor_->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  editor_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  editor_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  editor_->setCenterOnScroll(true);
  // The scroll bars keep the desktop's usual look, whatever colours the text is given.
  QPalette standard = QApplication::palette(editor_->verticalScrollBar());
  standard.setResolveMask(~QPalette::ResolveMask(0));
  for (QScrollBar* bar : {editor_->verticalScrollBar(), editor_->horizontalScrollBar(),
                          logView_->verticalScrollBar(), logView_->horizontalScrollBar()}) {
    bar->setPalette(standard);
  }
  // Lines wrap at the width, so there is never anything to scroll sideways.
  editor_->horizontalScrollBar()->setEnabled(false);
  logView_->horizontalScrollBar()->setEnabled(false);
  editor_->document()->setDocumentMargin(InnerMargin);

  connect(editor_->document(), &QTextDocument::contentsChanged, this, [this] {
    if (!fillingEditor_)
      typedInEditor_ = true;
  });
}

Memo::~Memo() = default;

std::string Memo::text() const {
  if (face_ == Face::LogView)
    return pending_ == Pending::ClearLogView ? std::string() : logView_->text().text();
  if (typedInEditor_)
    return encodeWithCrLf(editor_->document()->toRawText());
  return logView_->text().text();
}

void Memo::setText(const std::string& text) {
  if (face_ == Face::LogView) {
    if (text.empty() && updateDepth_ > 0) {
      pending_ = Pending::ClearLogView;
      return;
    }
    const bool cleared = std::exchange(pending_, Pending::Nothing) == Pending::ClearLogView;
    if (!logView_->setText(text).changed && cleared)
      showLogViewFromTheStart();
    return;
  }
  if (text.size() > MaximumEditorBytes)
    throw platform::Exception(CapacityExceededMessage);
  if (!logView_->setText(text).changed && !typedInEditor_)
    return;
  editorTextChanged();
}

void Memo::clear() {
  setText(std::string());
}

void Memo::setLinesText(platform::OpenFile& file) {
  // The first read of a log of several GB takes seconds.
  const BusyPointer busy(file.storedBytes() > logView_->text().bytes().size() + BusyPointer::Worth);
  if (face_ == Face::LogView) {
    const bool cleared = std::exchange(pending_, Pending::Nothing) == Pending::ClearLogView;
    if (!logView_->readLines(file, platform::availableMemoryBytes()).changed && cleared)
      showLogViewFromTheStart();
    return;
  }
  if (!logView_->readLines(file, platform::availableMemoryBytes()).changed && !typedInEditor_)
    return;
  editorTextChanged();
}

void Memo::showLogViewFromTheStart() {
  // Emptied and filled again with the same text: shown from the top without a selection and with
  // the caret at the start, as any new text is.
  logView_->setSelection({}, {});
  logView_->scrollLines(-logView_->firstVisibleLine());
}

void Memo::editorTextChanged() {
  typedInEditor_ = false;
  if (updateDepth_ > 0) {
    // Within a batch the text may be on its way to the log view; decode it only if it stays here.
    pending_ = Pending::FillEditor;
  } else {
    fillEditor();
  }
}

void Memo::fillEditor() {
  pending_ = Pending::Nothing;
  const text::LogText& text = logView_->text();
  if (text.bytes().size() > MaximumEditorBytes)
    throw platform::Exception(CapacityExceededMessage);
  QString decoded;
  decoded.reserve(static_cast<qsizetype>(text.bytes().size()));
  for (std::size_t line = 0; line < text.lineCount(); ++line) {
    if (line > 0)
      decoded += u'\n';
    appendDecodedLogBytes(text.line(line), decoded);
  }
  // A final line break leaves an empty last block, where the caret can go, as in any editor.
  if (text.endsWithLineBreak())
    decoded += u'\n';
  fillingEditor_ = true;
  editor_->setPlainText(decoded);
  fillingEditor_ = false;
  editor_->verticalScrollBar()->setValue(0);
  editor_->horizontalScrollBar()->setValue(0);
}

void Memo::settlePending() {
  switch (std::exchange(pending_, Pending::Nothing)) {
    case Pending::ClearLogView:
      logView_->setText({});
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
  if (typedInEditor_)
    logView_->setText(encodeWithCrLf(editor_->document()->toRawText()));
  typedInEditor_ = false;
  pending_ = Pending::Nothing;
  fillingEditor_ = true;
  editor_->clear();
  fillingEditor_ = false;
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
    logView_->setText({});
  face_ = Face::Editor;
  typedInEditor_ = false;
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

void Memo::layOutAllEditorLines() {
  QTextDocument* document = editor_->document();
  QAbstractTextDocumentLayout* layout = document->documentLayout();
  for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
    layout->blockBoundingRect(block);
  }
}

int Memo::lineCount() {
  settlePending();
  if (face_ == Face::LogView) {
    const int lines = logView_->lineCount();
    // Laying out for a paint or a resize may have found the text too big, with nobody to tell.
    if (logView_->takeRefusal())
      throw platform::Exception(CapacityExceededMessage);
    return lines;
  }
  layOutAllEditorLines();
  const QTextDocument* document = editor_->document();
  const bool endsInEmptyLine = document->lastBlock().length() <= 1;
  return document->lineCount() - (endsInEmptyLine ? 1 : 0);
}

void Memo::scrollLines(int lines) {
  settlePending();
  if (face_ == Face::LogView) {
    logView_->scrollLines(lines);
    return;
  }
  layOutAllEditorLines();
  QScrollBar* bar = editor_->verticalScrollBar();
  const long long target = static_cast<long long>(bar->value()) + lines;
  bar->setValue(static_cast<int>(std::clamp<long long>(target, bar->minimum(), bar->maximum())));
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
  if (face_ == Face::LogView)
    return logView_->verticalScrollBar()->maximum();
  layOutAllEditorLines();
  return editor_->verticalScrollBar()->maximum();
}

int Memo::horizontalScrollMaximum() const {
  return face_ == Face::LogView ? logView_->horizontalScrollBar()->maximum()
                                : editor_->horizontalScrollBar()->maximum();
}

void Memo::repaintNow() {
  settlePending();
  QAbstractScrollArea* shown = face_ == Face::LogView ? static_cast<QAbstractScrollArea*>(logView_)
                                                      : static_cast<QAbstractScrollArea*>(editor_);
  shown->viewport()->update();
  shown->repaint();
}

std::string Memo::selectedText() const {
  if (face_ == Face::LogView)
    return encodeLfWithCrLf(logView_->selectedText());
  return encodeWithCrLf(editor_->textCursor().selectedText());
}
