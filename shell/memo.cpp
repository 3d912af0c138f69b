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

#include "platform/exception.h"
#include "shell/crlf_check.h"
#include "shell/log_view.h"

// The editor face is a plain text editor in "center on scroll" mode: that mode lets the vertical
// scroll bar run until the last display line stands at the top, as the log view does, with the
// empty rest of the view below it. The editor keeps lines as blocks, so the bytes go in decoded
// with their CR LF as paragraph breaks and come back out with CR LF restored.

namespace {

// Positions in the editor's document are ints; a text of more bytes than that can't be held
// (decoding never yields more UTF-16 units than there were bytes).
constexpr std::size_t MaximumTextBytes = INT_MAX - 1;

// How far text stands off the border, like a native edit control's small inner margin.
constexpr int InnerMargin = 2;

QString decode(const std::string& bytes) {
  return QString::fromLocal8Bit(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// The editor hands out paragraph breaks as U+2029 and the log view "\n"; the API speaks CR LF.
std::string encodeWithCrLf(QString shown) {
  shown.replace(QChar::ParagraphSeparator, QStringLiteral("\r\n"));
  const QByteArray bytes = shown.toLocal8Bit();
  return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

std::string encodeLfWithCrLf(QString shown) {
  shown.replace(QChar('\n'), QStringLiteral("\r\n"));
  return encodeWithCrLf(std::move(shown));
}

}  // namespace

Memo::Memo(QWidget* parent)
    : QWidget(parent), editor_(new QPlainTextEdit(this)), logView_(new LogView(this)) {
  auto* layout = new QStackedLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(editor_);
  layout->addWidget(logView_);
  layout->setCurrentWidget(editor_);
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
    if (!settingText_)
      textSet_.reset();
  });
}

Memo::~Memo() = default;

std::string Memo::text() const {
  if (face_ == Face::LogView)
    return logViewClearPending_ ? std::string() : logView_->text();
  if (textSet_)
    return *textSet_;
  return encodeWithCrLf(editor_->document()->toRawText());
}

void Memo::setText(const std::string& text) {
  replace(text);
}

void Memo::clear() {
  replace(std::string());
}

void Memo::setLinesText(std::string text) {
  if (face_ != Face::LogView) {
    replace(withCrLfLineBreaks(std::move(text)));
    return;
  }
  // A reload's text mostly goes on from the one shown, whose line breaks were checked when it
  // came: only the new part needs a look.
  LogView::TextChange change = logView_->changeTo(text);
  const std::size_t checkedAlready =
      change != LogView::TextChange::Replaced && logView_->hasCrLfLineBreaks()
          ? logView_->text().size()
          : 0;
  if (!lineBreaksAreCrLf(std::string_view(text).substr(checkedAlready))) {
    text = withCrLfLineBreaks(std::move(text));
    change = logView_->changeTo(text);
  }
  replaceInLogView(std::move(text), change, true);
}

void Memo::replace(std::string text) {
  if (face_ == Face::LogView) {
    const LogView::TextChange change = logView_->changeTo(text);
    const bool crLfOnly = text.empty();
    replaceInLogView(std::move(text), change, crLfOnly);
  } else if (!holds(text)) {
    replaceWith(std::move(text));
  }
}

bool Memo::holds(const std::string& text) const {
  return textSet_ ? *textSet_ == text : this->text() == text;
}

void Memo::replaceInLogView(std::string text, LogView::TextChange change, bool crLfOnly) {
  if (text.size() > MaximumTextBytes)
    throw platform::Exception(CapacityExceededMessage);
  if (text.empty() && updateDepth_ > 0) {
    logViewClearPending_ = true;
    return;
  }
  // Compared once, by changeTo: equal text changes nothing, text that goes on from the old one is
  // laid out only where it is new.
  const bool cleared = std::exchange(logViewClearPending_, false);
  if (logView_->setText(std::move(text), change, crLfOnly) == LogView::TextChange::Unchanged &&
      cleared) {
    // Emptied and filled again with the same text: shown from the top without a selection, as
    // any new text is.
    logView_->clearSelection();
    logView_->scrollLines(-logView_->firstVisibleLine());
  }
}

void Memo::replaceWith(std::string text) {
  if (text.size() > MaximumTextBytes)
    throw platform::Exception(CapacityExceededMessage);
  textSet_ = std::move(text);
  if (updateDepth_ > 0) {
    // Within a batch the text may be on its way to the log view; decode it only if it stays here.
    editorBehind_ = true;
  } else {
    loadEditor(*textSet_);
  }
}

void Memo::loadEditor(const std::string& text) const {
  editorBehind_ = false;
  settingText_ = true;
  editor_->setPlainText(decode(text));
  settingText_ = false;
  editor_->verticalScrollBar()->setValue(0);
  editor_->horizontalScrollBar()->setValue(0);
}

void Memo::settlePending() const {
  if (face_ == Face::LogView && logViewClearPending_) {
    logViewClearPending_ = false;
    logView_->setText(std::string());
  } else if (face_ == Face::Editor && editorBehind_) {
    loadEditor(textSet_ ? *textSet_ : std::string());
  }
}

void Memo::showLogView() {
  if (face_ == Face::LogView)
    return;
  const bool hadFocus = editor_->hasFocus();
  // Moved, not copied: on the first read this is the whole snapshot, still waiting here.
  std::string text = textSet_ ? std::move(*textSet_) : this->text();
  editorBehind_ = false;
  textSet_.reset();
  settingText_ = true;
  editor_->clear();
  settingText_ = false;
  face_ = Face::LogView;
  // Sized before it gets the text, so the text is wrapped once, at the right width.
  logView_->setGeometry(editor_->geometry());
  logView_->setText(std::move(text));
  static_cast<QStackedLayout*>(layout())->setCurrentWidget(logView_);
  setFocusProxy(logView_);
  if (hadFocus)
    logView_->setFocus();
}

void Memo::showEditor() {
  if (face_ == Face::Editor)
    return;
  const bool hadFocus = logView_->hasFocus();
  std::string text = this->text();
  logViewClearPending_ = false;
  logView_->setText(std::string());
  face_ = Face::Editor;
  textSet_ = std::move(text);
  loadEditor(*textSet_);
  static_cast<QStackedLayout*>(layout())->setCurrentWidget(editor_);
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

void Memo::endUpdate() {
  if (updateDepth_ == 0)
    return;
  if (--updateDepth_ == 0) {
    settlePending();
    editor_->setUpdatesEnabled(true);
    logView_->setUpdatesEnabled(true);
    if (!readOnly_ && face_ == Face::LogView)
      scheduleFaceCheck();
    repaintNow();
  }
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

void Memo::layOutAllEditorLines() const {
  QTextDocument* document = editor_->document();
  QAbstractTextDocumentLayout* layout = document->documentLayout();
  for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
    layout->blockBoundingRect(block);
  }
}

int Memo::lineCount() const {
  settlePending();
  if (face_ == Face::LogView)
    return logView_->lineCount();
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

int Memo::firstVisibleLine() const {
  return verticalScrollValue();
}

int Memo::verticalScrollValue() const {
  settlePending();
  return face_ == Face::LogView ? logView_->verticalScrollBar()->value()
                                : editor_->verticalScrollBar()->value();
}

int Memo::verticalScrollMaximum() const {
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

std::string Memo::takeSpareStorage() {
  return logView_->takeSpareStorage();
}

std::string Memo::selectedText() const {
  if (face_ == Face::LogView)
    return encodeLfWithCrLf(logView_->selectedText());
  return encodeWithCrLf(editor_->textCursor().selectedText());
}
