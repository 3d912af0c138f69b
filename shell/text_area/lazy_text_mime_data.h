#pragma once

#include <functional>
#include <optional>

#include <QMimeData>
#include <QString>

/// Plain text offered to other programs that is only made when one of them asks for it, so a
/// selection of many MB can be offered at every change of it without being copied each time.
class LazyTextMimeData : public QMimeData {
 public:
  /// `produce` makes the text; it runs at most once, and what it throws gives the empty text.
  explicit LazyTextMimeData(std::function<QString()> produce);

  /// Whether the text was made already.
  bool produced() const { return text_.has_value(); }
  /// Makes the text now, while what it is made from is still there.
  void produceNow() const;

  bool hasFormat(const QString& mimeType) const override;
  QStringList formats() const override;

 protected:
  QVariant retrieveData(const QString& mimeType, QMetaType type) const override;

 private:
  std::function<QString()> produce_;
  mutable std::optional<QString> text_;
};
