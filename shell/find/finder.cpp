#include "shell/find/finder.h"

#include <algorithm>
#include <exception>

#include <QCoreApplication>
#include <QLocale>
#include <QTimer>

#include "shell/find/find_field.h"
#include "shell/find/match_marks.h"
#include "shell/text_area/log_view.h"
#include "shell/text_area/wrap/byte_decoding.h"
#include "text/line_breaks.h"

namespace {

/// How often the window looks how far a search has come meanwhile: the match it finds and its end
/// the search tells at once (wakeWindow).
constexpr int LookInterval = 25;

}  // namespace

QString germanCount(std::uint64_t count) {
  return QLocale(QLocale::German, QLocale::Germany).toString(static_cast<qulonglong>(count));
}

Finder::Finder(LogView& view, const text::LogText& text, QObject* parent)
    : QObject(parent), view_(view), text_(text), lookTimer_(new QTimer(this)) {
  lookTimer_->setInterval(LookInterval);
  connect(lookTimer_, &QTimer::timeout, this, &Finder::look);
  // Before the text changes the search must have stopped reading it.
  connect(&view_, &LogView::textChanging, this, &Finder::textChanging, Qt::DirectConnection);
  connect(&view_, &LogView::textShown, this, &Finder::textShown);
  connect(this, &Finder::matchesChanged, view_.viewport(), qOverload<>(&QWidget::update));
  view_.setUnderlay([this](QPainter& painter) {
    if (query_)
      paintMatchMarks(painter, view_, text_, *query_);
  });
}

Finder::~Finder() {
  view_.setUnderlay(nullptr);
  stopSearch();
}

void Finder::serve(FindField& field) {
  connect(&field, &QLineEdit::textEdited, this, &Finder::setQuery);
  connect(&field, &FindField::stepAsked, this, &Finder::step);
  connect(this, &Finder::statusChanged, &field, &FindField::setStatus);
  connect(this, &Finder::concluded, &field, &FindField::announce);
}

void Finder::begin() {
  const Selection& selection = view_.selection();
  const TextPosition caret = selection.cursor();
  // Where a reload leaves the caret, at the start of the last line, nothing of the log is newer
  // than it but that line: the search goes from the log's end, so that a match in the last line
  // is the first found, not one found only by going round.
  if (selection.empty() && caret.column == 0 && text_.lineCount() > 0 &&
      caret.line + 1 == text_.lineCount()) {
    origin_ = {text_.lineCount(), 0};
    return;
  }
  origin_ = {caret.line, caret.column};
}

void Finder::setQuery(const QString& typed) {
  shown_.reset();
  if (typed.isEmpty()) {
    stopSearch();
    query_.reset();
    setStatus({});
    emit matchesChanged();
    return;
  }
  query_.emplace(typed);
  typed_ = typed;
  emit matchesChanged();
  start(origin_, FindDirection::Older, true);
}

void Finder::step(FindDirection direction) {
  if (!query_)
    return;
  if (shown_)
    start({shown_->line, shown_->begin}, direction, false);
  else
    start(origin_, direction, direction == FindDirection::Older);
}

void Finder::end() {
  stopSearch();
  paused_.reset();
  query_.reset();
  shown_.reset();
  setStatus({});
  emit matchesChanged();
}

void Finder::start(FindPosition from, FindDirection direction, bool fromIncluded,
                   SearchProgress progress) {
  direction_ = direction;
  counting_ = false;
  from_ = from;
  fromIncluded_ = fromIncluded;
  run([&] {
    return std::make_unique<SearchBehind>(text_, *query_, from, direction, fromIncluded,
                                          std::move(progress), wakeWindow(), start_);
  });
}

void Finder::startCount(ChunkCounts kept, std::size_t firstLine) {
  counting_ = true;
  run([&] {
    return std::make_unique<SearchBehind>(text_, *query_, std::move(kept), firstLine, wakeWindow(),
                                          start_);
  });
}

SearchBehind::Wake Finder::wakeWindow() {
  // The match is shown as soon as it is known, not at the next look. The event holds nothing and is
  // never read but by Qt, so nothing else crosses the threads; Qt drops it if the finder is gone.
  // A wake from a search since replaced looks at the new one: no harm.
  return [this] { QCoreApplication::postEvent(this, new QEvent(QEvent::User)); };
}

void Finder::customEvent(QEvent*) {
  look();
}

void Finder::run(const std::function<std::unique_ptr<SearchBehind>()>& search) {
  stopSearch();
  paused_.reset();
  complete_ = false;
  counts_.reset();
  again_ = false;
  try {
    search_ = search();
  } catch (const std::system_error&) {
    // No thread to be had: the search waits for the next letter or key.
    setStatus(QStringLiteral("nicht gesucht"));
    return;
  }
  searchTime_.start();
  lookTimer_->start();
}

void Finder::stopSearch() {
  lookTimer_->stop();
  search_.reset();
  if (std::exchange(progressShown_, false))
    emit progressEnded();
}

void Finder::look() {
  if (!search_)
    return;
  const bool ended = search_->ended();
  if (ended) {
    if (const std::exception_ptr failure = search_->failure()) {
      stopSearch();
      // The file no longer holds the text's bytes: the view loses them and has the file read
      // again, and the search is made again on the new text.
      view_.unlessFileChanged([&] { std::rethrow_exception(failure); });
      return;
    }
  }
  SearchTally tally = search_->tally();
  if (tally.match && (!shown_ || shown_->line != tally.match->line ||
                      shown_->begin != tally.match->begin || shown_->end != tally.match->end))
    show(*tally.match);
  if (tally.match)
    shown_ = tally.match;
  if (!tally.complete) {
    // A count keeps the status it had until it is done: it takes a moment, as a rule.
    if (tally.count > 0 && !counting_)
      setStatus(germanCount(tally.count) + QStringLiteral(" …"));
    if (searchTime_.elapsed() >= ProgressAfter && tally.size > 0) {
      progressShown_ = true;
      emit progressGoesOn(static_cast<int>(tally.searched * 1000 / tally.size));
    }
    return;
  }
  stopSearch();
  complete_ = true;
  counts_ = std::move(tally.chunks);
  if (counting_) {
    counted(tally.count);
    return;
  }
  if (!tally.match) {
    setStatus(QStringLiteral("nicht gefunden"));
    if (!again_)
      conclude(status_);
    return;
  }
  QString status =
      germanCount(tally.match->number) + QStringLiteral(" von ") + germanCount(tally.count);
  // Gone round to find it: said unless the search was only made again on a changed text. Going
  // older it goes on from the end of the log, its newest line; going newer from its start.
  if (tally.match->wrapped && !again_) {
    status += direction_ == FindDirection::Older ? QStringLiteral(", vom Ende an weitergesucht")
                                                 : QStringLiteral(", vom Anfang an weitergesucht");
  }
  setStatus(status);
  // A search made again on a changed text finds what was shown: only what the user asked for is
  // said, not every append.
  if (!again_)
    conclude(status);
}

void Finder::counted(std::uint64_t count) {
  if (shown_) {
    // Every match before the one shown is where it was: its number stays.
    setStatus(germanCount(shown_->number) + QStringLiteral(" von ") + germanCount(count));
  } else if (count == 0) {
    setStatus(QStringLiteral("nicht gefunden"));
  } else {
    // Found in the new lines: the search from where the field was opened shows which.
    start(origin_, FindDirection::Older, true);
    again_ = true;
  }
}

void Finder::show(const FoundMatch& match) {
  const TextPosition begin{match.line, match.begin};
  const TextPosition end{match.line, match.end};
  // The caret at the match's start, where a screen reader reads the line from.
  view_.setSelection(end, begin);
  const QRect top = view_.characterRect(begin);
  const QRect bottom = view_.characterRect(end);
  const int lineHeight = std::max(top.height(), 1);
  const int context = ContextLines * lineHeight;
  const int height = view_.viewport()->height();
  if (top.top() < context)
    view_.scrollLines(-((context - top.top() + lineHeight - 1) / lineHeight));
  else if (bottom.bottom() > height - context && height > 2 * context + lineHeight)
    view_.scrollLines((bottom.bottom() - (height - context) + lineHeight - 1) / lineHeight);
}

void Finder::setStatus(const QString& status) {
  if (status == status_)
    return;
  status_ = status;
  emit statusChanged(status_);
}

void Finder::conclude(const QString& status) {
  if (!shown_) {
    emit concluded(status);
    return;
  }
  const std::uint64_t end =
      shown_->line + 1 < text_.lineCount() ? text_.lineStart(shown_->line + 1) : text_.size();
  // From a long line, what was typed: the match itself, but for case, would take the line up to it
  // decoded on the window's thread.
  if (end - text_.lineStart(shown_->line) > SaidLineLimit) {
    emit concluded(status + QStringLiteral(": ") + typed_);
    return;
  }
  emit concluded(status + QStringLiteral(": ") +
                 decodeLogBytes(text::withoutLineBreak(text_.fetchLine(shown_->line))));
}

void Finder::textChanging() {
  if (!search_)
    return;
  // A search stopped before a forced re-read of a big log, which mostly reads the same, goes on
  // where it stopped; begun again each time, one longer than the re-reads are apart never ended.
  if (!counting_)
    paused_ = Paused{from_, direction_, fromIncluded_, again_, search_->progress()};
  stopSearch();
  again_ = true;
}

void Finder::textShown(bool changed, std::size_t firstLine) {
  if (!query_)
    return;
  if (std::optional<Paused> paused = std::exchange(paused_, std::nullopt); paused && !changed) {
    start(paused->from, paused->direction, paused->fromIncluded, std::move(paused->progress));
    again_ = paused->again;
    return;
  }
  // The same text read again (the forced re-read) needs no new search once one went through it.
  if (!changed && complete_)
    return;
  emit matchesChanged();
  // Only lines past the match shown changed, and the whole text was counted before: what was
  // counted before them stands.
  std::optional<ChunkCounts> kept = std::exchange(counts_, std::nullopt);
  if (changed && kept && firstLine > 0 && (!shown_ || shown_->line < firstLine)) {
    startCount(std::move(*kept), firstLine);
    return;
  }
  // From the match shown, which is found again while it is there; else from where the field was
  // opened.
  const bool wasAgain = again_ || shown_.has_value();
  if (shown_)
    start({shown_->line, shown_->begin}, FindDirection::Older, true);
  else
    start(origin_, FindDirection::Older, true);
  again_ = wasAgain;
}
