#include "shell/memo.h"

#include <algorithm>
#include <climits>
#include <utility>

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QPalette>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QVBoxLayout>

#include "platform/exception.h"

// The text area is a plain text editor in "center on scroll" mode: that mode lets the vertical
// scroll bar run until the last display line stands at the top, which is how the window shows the
// end of a log, with the empty rest of the view below it.
//
// Texts arrive as CR LF separated bytes; the editor keeps lines as blocks, so the bytes go in
// decoded with their CR LF as paragraph breaks and come back out with CR LF restored.

namespace {

// Positions in the editor's document are ints; a text of more bytes than that can't be held
// (decoding never yields more UTF-16 units than there were bytes).
constexpr std::size_t MaximumTextBytes = INT_MAX - 1;

// How far text stands off the border, like a native edit control's small inner margin.
constexpr int InnerMargin = 2;

QString decode(const std::string& bytes) {
  return QString::fromLocal8Bit(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// The editor hands out paragraph breaks as U+2029; the API speaks CR LF.
std::string encodeWithCrLf(QString shown) {
  shown.replace(QChar::ParagraphSeparator, QStringLiteral("\r\n"));
  const QByteArray bytes = shown.toLocal8Bit();
  return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

// True when every CR is followed by LF and every LF preceded by CR.
bool lineBreaksAreCrLf(const std::string& text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      if (i + 1 == text.size() || text[i + 1] != '\n') {
        return false;
      }
      ++i;
    } else if (text[i] == '\n') {
      return false;
    }
  }
  return true;
}

std::string withCrLfLineBreaks(std::string text) {
  if (lineBreaksAreCrLf(text)) {
    return text;
  }
  std::string result;
  result.reserve(text.size() + text.size() / 16);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      result += "\r\n";
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
        ++i;
      }
    } else {
      result += c;
    }
  }
  return result;
}

}  // namespace

Memo::Memo(QWidget* parent) : QWidget(parent), editor_(new QPlainTextEdit(this)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(editor_);
  setFocusProxy(editor_);

  editor_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  editor_->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  editor_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  editor_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  editor_->setCenterOnScroll(true);
  // The scroll bars keep the desktop's usual look, whatever colours the text is given.
  QPalette standard = QApplication::palette(editor_->verticalScrollBar());
  standard.setResolveMask(~QPalette::ResolveMask(0));
  for (QScrollBar* bar : {editor_->verticalScrollBar(), editor_->horizontalScrollBar()}) {
    bar->setPalette(standard);
  }
  // Lines wrap at the width, so there is never anything to scroll sideways.
  editor_->horizontalScrollBar()->setEnabled(false);
  editor_->document()->setDocumentMargin(InnerMargin);

  connect(editor_->document(), &QTextDocument::contentsChanged, this, [this] {
    if (!settingText_) {
      textSet_.reset();
    }
  });
}

Memo::~Memo() = default;

std::string Memo::text() const {
  if (textSet_) {
    return *textSet_;
  }
  return encodeWithCrLf(editor_->document()->toRawText());
}

void Memo::setText(const std::string& text) {
  if (!holds(text)) {
    replaceWith(text);
  }
}

void Memo::clear() {
  setText(std::string());
}

void Memo::setLinesText(std::string text) {
  text = withCrLfLineBreaks(std::move(text));
  if (!holds(text)) {
    replaceWith(std::move(text));
  }
}

bool Memo::holds(const std::string& text) const {
  return textSet_ ? *textSet_ == text : this->text() == text;
}

void Memo::replaceWith(std::string text) {
  if (text.size() > MaximumTextBytes) {
    throw platform::Exception(CapacityExceededMessage);
  }
  showText(text);
  textSet_ = std::move(text);
}

void Memo::showText(const std::string& text) {
  settingText_ = true;
  editor_->setPlainText(decode(text));
  settingText_ = false;
  editor_->verticalScrollBar()->setValue(0);
  editor_->horizontalScrollBar()->setValue(0);
}

void Memo::beginUpdate() {
  if (updateDepth_++ == 0) {
    editor_->setUpdatesEnabled(false);
  }
}

void Memo::endUpdate() {
  if (updateDepth_ == 0) {
    return;
  }
  if (--updateDepth_ == 0) {
    editor_->setUpdatesEnabled(true);
    repaintNow();
  }
}

void Memo::setReadOnly(bool readOnly) {
  editor_->setReadOnly(readOnly);
  if (readOnly) {
    // Read-only still means the keyboard can move the caret and select, as in any edit field.
    editor_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  }
}

bool Memo::isReadOnly() const {
  return editor_->isReadOnly();
}

void Memo::layOutAllLines() const {
  QTextDocument* document = editor_->document();
  QAbstractTextDocumentLayout* layout = document->documentLayout();
  for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
    layout->blockBoundingRect(block);
  }
}

int Memo::lineCount() const {
  layOutAllLines();
  const QTextDocument* document = editor_->document();
  const bool endsInEmptyLine = document->lastBlock().length() <= 1;
  return document->lineCount() - (endsInEmptyLine ? 1 : 0);
}

void Memo::scrollLines(int lines) {
  layOutAllLines();
  QScrollBar* bar = editor_->verticalScrollBar();
  const long long target = static_cast<long long>(bar->value()) + lines;
  bar->setValue(static_cast<int>(std::clamp<long long>(target, bar->minimum(), bar->maximum())));
}

int Memo::firstVisibleLine() const {
  return editor_->verticalScrollBar()->value();
}

int Memo::verticalScrollValue() const {
  return editor_->verticalScrollBar()->value();
}

int Memo::verticalScrollMaximum() const {
  layOutAllLines();
  return editor_->verticalScrollBar()->maximum();
}

int Memo::horizontalScrollMaximum() const {
  return editor_->horizontalScrollBar()->maximum();
}

void Memo::repaintNow() {
  editor_->viewport()->update();
  editor_->repaint();
}

std::string Memo::selectedText() const {
  return encodeWithCrLf(editor_->textCursor().selectedText());
}
