/*
 * Opens and closes the find field and keeps the log view, the finder and the progress bar in step
 * with it. open() holds the view and begins the finder before the field shows; close() undoes this
 * and moves the view to its end. Both go by the field's visibility, so closing twice does nothing.
 */
#include "shell/find/find_bar.h"

#include <QProgressBar>
#include <QShortcut>

#include "shell/find/find_field.h"
#include "shell/find/finder.h"
#include "shell/text_area/log_view.h"
#include "shell/text_area/memo.h"

FindBar::FindBar(QWidget& window, Memo& memo, QProgressBar& progress)
    : QObject(&window),
      window_(window),
      memo_(memo),
      progress_(progress),
      progressGeometry_(progress.geometry()),
      field_(new FindField(&window)),
      finder_(new Finder(memo.logView(), memo.logText(), this)) {
  field_->setGeometry(FieldGeometry);
  field_->setFont(window.font());
  field_->hide();
  finder_->serve(*field_);
  connect(field_, &FindField::closeAsked, this, &FindBar::close);
  connect(field_, &FindField::copyAsked, this, [this] { memo_.logView().copy(); });
  // The shortcut belongs to the window, so it works whichever of its widgets has the focus.
  auto* const shortcut = new QShortcut(QKeySequence::Find, &window);
  connect(shortcut, &QShortcut::activated, this, &FindBar::open);
  connect(finder_, &Finder::progressGoesOn, this, [this](int permille) {
    progress_.setValue(permille);
    progress_.show();
  });
  connect(finder_, &Finder::progressEnded, &progress_, &QProgressBar::hide);
}

// Nothing to delete here: the window is the field's parent, and this object the finder's.
FindBar::~FindBar() = default;

bool FindBar::shown() const {
  return field_->isVisible();
}

void FindBar::open() {
  if (!memo_.showsLogView())
    return;
  if (!shown()) {
    // The bar moves right of the field, in what is left of the strip before the credit line.
    const int left = FieldGeometry.right() + 8;
    // The field's right() is 8 + 400 - 1 = 407, so the bar starts at 415.
    progress_.setGeometry(left, progressGeometry_.y(), progressGeometry_.right() - left,
                          progressGeometry_.height());
    memo_.logView().holdView(true);
    finder_->begin();
    field_->show();
    // Closing leaves the typed text in the field, so reopening hands it to the finder again.
    if (!field_->text().isEmpty())
      finder_->setQuery(field_->text());
  }
  field_->setFocus();
  field_->selectAll();
}

void FindBar::close() {
  if (!shown())
    return;
  finder_->end();
  field_->hide();
  progress_.setGeometry(progressGeometry_);
  LogView& view = memo_.logView();
  view.holdView(false);
  // As a reload leaves it: the last line at the top, nothing selected.
  view.showAsReloaded();
  view.scrollLines(view.lineCount());
  memo_.setFocus();
}
