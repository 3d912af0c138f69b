#include "shell/text_area/editor_face.h"

#include <algorithm>

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>

#include "platform/exception.h"
#include "shell/text_area/wrap/byte_decoding.h"

// The editor runs in "center on scroll" mode: that mode lets the vertical scroll bar run until
// the last display line stands at the top, as the log view does, with the empty rest of the view
// below it. The editor keeps lines as blocks, so the text goes in line by line and comes back out
// with CR LF between them.

namespace {

// How far text stands off the border, like a native edit control's small inner margin.
constexpr int InnerMargin = 2;

// The editor hands out paragraph breaks as U+2029; the API speaks CR LF.
std::string encodeWithCrLf(QString shown) {
  shown.replace(QChar::ParagraphSeparator, QStringLiteral("\r\n"));
  const QByteArray bytes = shown.toUtf8();
  return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

}  // namespace

EditorFace::EditorFace(QWidget* parent) : QPlainTextEdit(parent) {
  setLineWrapMode(QPlainTextEdit::WidgetWidth);
  setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setCenterOnScroll(true);
  // Lines wrap at the width, so there is never anything to scroll sideways.
  horizontalScrollBar()->setEnabled(false);
  document()->setDocumentMargin(InnerMargin);
  connect(document(), &QTextDocument::contentsChanged, this, [this] {
    if (!filling_)
      typedInto_ = true;
  });
}

std::string EditorFace::typedText() const {
  return encodeWithCrLf(document()->toRawText());
}

void EditorFace::fill(const text::LogText& text, const char* capacityExceededMessage) {
  if (text.size() > MaximumBytes)
    throw platform::Exception(capacityExceededMessage);
  QString decoded;
  decoded.reserve(static_cast<qsizetype>(text.size()));
  for (std::size_t line = 0; line < text.lineCount(); ++line) {
    if (line > 0)
      decoded += u'\n';
    appendDecodedLogBytes(text.fetchLine(line), decoded);
  }
  // A final line break leaves an empty last block, where the caret can go, as in any editor.
  if (text.endsWithLineBreak())
    decoded += u'\n';
  filling_ = true;
  setPlainText(decoded);
  filling_ = false;
  typedInto_ = false;
  verticalScrollBar()->setValue(0);
  horizontalScrollBar()->setValue(0);
}

void EditorFace::empty() {
  filling_ = true;
  clear();
  filling_ = false;
  typedInto_ = false;
}

void EditorFace::layOutAllLines() {
  QAbstractTextDocumentLayout* layout = document()->documentLayout();
  for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
    layout->blockBoundingRect(block);
  }
}

int EditorFace::lineCount() {
  layOutAllLines();
  const bool endsInEmptyLine = document()->lastBlock().length() <= 1;
  return document()->lineCount() - (endsInEmptyLine ? 1 : 0);
}

void EditorFace::scrollLines(int lines) {
  layOutAllLines();
  QScrollBar* bar = verticalScrollBar();
  const long long target = static_cast<long long>(bar->value()) + lines;
  bar->setValue(static_cast<int>(std::clamp<long long>(target, bar->minimum(), bar->maximum())));
}

int EditorFace::scrollMaximum() {
  layOutAllLines();
  return verticalScrollBar()->maximum();
}

std::string EditorFace::selectedBytes() const {
  return encodeWithCrLf(textCursor().selectedText());
}
