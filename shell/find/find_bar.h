#pragma once

#include <QObject>
#include <QRect>

class FindField;
class Finder;
class Memo;
class QProgressBar;
class QWidget;

/// Find in the log as the window has it: Ctrl+F shows the field in the navy strip under the text,
/// left of the credit line, and gives it the keys; Esc hides it, gives the keys back to the text
/// and brings the view to the last line, as a reload would. While the field is shown the view
/// holds: a reload still reads the file, but the view keeps its place and the match its selection.
/// A search that takes time shows its progress in the strip's bar, beside the field.
class FindBar : public QObject {
  Q_OBJECT

 public:
  /// Where the field stands in the window, left of the credit line.
  static constexpr QRect FieldGeometry{8, 484, 400, 19};

  /// Builds the field (hidden) in `window` over `memo`'s text.
  FindBar(QWidget& window, Memo& memo, QProgressBar& progress);
  ~FindBar() override;

  /// Whether the field is shown: the view holds while it is.
  bool shown() const;
  void open();
  void close();

  FindField& field() const { return *field_; }
  Finder& finder() const { return *finder_; }

 private:
  QWidget& window_;
  Memo& memo_;
  QProgressBar& progress_;
  /// Where the bar stands when the field is hidden; beside the field while it is shown.
  const QRect progressGeometry_;
  FindField* const field_;
  Finder* const finder_;
};
