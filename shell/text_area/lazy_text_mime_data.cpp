#include "shell/text_area/lazy_text_mime_data.h"

#include <cstddef>
#include <utility>

#include <QStringList>

#include "platform/available_memory.h"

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

QVariant LazyTextMimeData::retrieveData(const QString& mimeType, QMetaType type) const {
  if (mimeType != PlainText)
    return {};
  produceNow();
  // Asked for bytes (UTF-8), the conversion is made here, where a failure can be caught: Qt would
  // make it in its clipboard code, outside any handler, and a text that just fit in memory would
  // end the program there. Whatever can't be made gives nothing.
  if (type == QMetaType::fromType<QByteArray>()) {
    try {
      return text_->toUtf8();
    } catch (...) {
      return QByteArray();
    }
  }
  // As text, Qt still converts it to what the other program asks for (Latin-1, say): given only
  // when memory is there for that, as far as can be told beforehand.
  if (!platform::addressSpaceFor(static_cast<std::size_t>(text_->size()) * 3))
    return QString();
  return *text_;
}
