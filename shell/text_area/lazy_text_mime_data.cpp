#include "shell/text_area/lazy_text_mime_data.h"

#include <utility>

#include <QStringList>

namespace {

const QString PlainText = QStringLiteral("text/plain");

}  // namespace

LazyTextMimeData::LazyTextMimeData(std::function<QString()> produce)
    : produce_(std::move(produce)) {}

void LazyTextMimeData::produceNow() const {
  if (text_)
    return;
  // Qt asks for the text from its clipboard code, outside any event handler: nothing may escape
  // from here. A selection too big to make (memory ran out) gives nothing, and the program goes
  // on.
  try {
    text_ = produce_();
  } catch (...) {
    text_ = QString();
  }
}

bool LazyTextMimeData::hasFormat(const QString& mimeType) const {
  return mimeType == PlainText;
}

QStringList LazyTextMimeData::formats() const {
  return {PlainText};
}

QVariant LazyTextMimeData::retrieveData(const QString& mimeType, QMetaType) const {
  if (mimeType != PlainText)
    return {};
  // Qt converts the text to the bytes another program asks for (UTF-8, Latin-1).
  produceNow();
  return *text_;
}
