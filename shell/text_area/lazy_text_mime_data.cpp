#include "shell/text_area/lazy_text_mime_data.h"

#include <utility>

#include <QStringList>

namespace {

const QString PlainText = QStringLiteral("text/plain");

}  // namespace

LazyTextMimeData::LazyTextMimeData(std::function<QString()> produce)
    : produce_(std::move(produce)) {}

void LazyTextMimeData::produceNow() const {
  if (!text_)
    text_ = produce_();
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
