#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QElapsedTimer>
#include <QObject>
#include <QString>

#include "shell/find/search_behind.h"
#include "shell/text_area/selection.h"

class FindField;
class LogView;
class QTimer;

/// Find in the log, between the field and the view: searches the view's text beside the window as
/// the user types (from the caret the field was opened at, towards older lines) and steps from
/// match to match; selects the match found, with some lines of context around it, and says in a
/// short status how many there are. Whenever the text changes it stops the search first and makes
/// it again on the new text, from the match shown; a text that only grew past the match shown
/// (an append) keeps the match and what was counted before the lines that changed, and counts
/// only those.
class Finder : public QObject {
  Q_OBJECT

 public:
  /// A search that takes this long shows its progress.
  static constexpr int ProgressAfter = 500;
  /// Lines kept in view above and below the match shown, where the view has them.
  static constexpr int ContextLines = 3;
  /// Lines longer than this aren't read out with the match found, only the query.
  static constexpr std::size_t SaidLineLimit = 500;

  /// Finds in `view`'s text; the view must tell it of changes (textChanging, textShown).
  Finder(LogView& view, const text::LogText& text, QObject* parent = nullptr);
  ~Finder() override;

  /// Takes what is typed and the keys that step from `field`, and shows it the status.
  void serve(FindField& field);

  /// The field opened: searches go from the caret where it stands now.
  void begin();
  /// Searches for `typed` from where the field was opened, replacing the search under way.
  void setQuery(const QString& typed);
  /// The next match the way `direction` says, from the one shown (else from where the field was
  /// opened).
  void step(FindDirection direction);
  /// The field closed: the search stops and nothing is shown.
  void end();

  /// What the field shows beside the query: "3 von 1.234", "nicht gefunden", ...
  const QString& status() const { return status_; }
  /// The match shown, if any.
  const std::optional<FoundMatch>& shown() const { return shown_; }
  /// The query being looked for, while the field is open and something is typed.
  const std::optional<FindQuery>& query() const { return query_; }
  /// Whether a search runs now.
  bool searching() const { return search_ != nullptr; }
  /// Threads for the searches from now on (for tests).
  void setStartThread(spread_count::StartThread start) { start_ = std::move(start); }

 signals:
  void statusChanged(const QString& status);
  /// A search that has taken ProgressAfter has come `permille` of the way.
  void progressGoesOn(int permille);
  /// That search has ended, however it ended.
  void progressEnded();
  /// The matches on screen may be others now: the query or the text changed.
  void matchesChanged();
  /// A search the user asked for (a letter typed, a step) has ended: `words` say what it found,
  /// the status and the line of the match, for a screen reader to say.
  void concluded(const QString& words);

 private:
  /// Starts searching from `from`, stopping any search under way; goes on from `progress` when a
  /// search from there the same way made it on the same bytes.
  void start(FindPosition from, FindDirection direction, bool fromIncluded,
             SearchProgress progress = {});
  /// Starts counting anew from line `firstLine` on, keeping the match shown.
  void startCount(ChunkCounts kept, std::size_t firstLine);
  /// What a search calls, on its thread, to have the window look at once.
  SearchBehind::Wake wakeWindow();
  /// The window woken: looks.
  void customEvent(QEvent* event) override;
  /// Puts `search` under way, or says it can't be.
  void run(const std::function<std::unique_ptr<SearchBehind>()>& search);
  /// The count under way has ended with `count` matches.
  void counted(std::uint64_t count);
  void stopSearch();
  /// Looks what the search under way has found.
  void look();
  void show(const FoundMatch& match);
  void setStatus(const QString& status);
  /// Says `status` to a screen reader, with the line of the match shown if there is one.
  void conclude(const QString& status);
  void textChanging();
  void textShown(bool changed, std::size_t firstLine);

  LogView& view_;
  const text::LogText& text_;
  spread_count::StartThread start_ = spread_count::startThread;
  std::optional<FindQuery> query_;
  /// The query as it was typed.
  QString typed_;
  /// Where the caret stood when the field opened.
  FindPosition origin_;
  std::unique_ptr<SearchBehind> search_;
  /// The search under way was made again after the text changed, from the match shown.
  bool again_ = false;
  FindDirection direction_ = FindDirection::Older;
  bool progressShown_ = false;
  std::optional<FoundMatch> shown_;
  /// The last search went through the whole text, which is as it was since.
  bool complete_ = false;
  /// What the last search that went through the whole text counted, while its text is shown.
  std::optional<ChunkCounts> counts_;
  /// The search under way only counts: the match shown stays.
  bool counting_ = false;
  /// Where the search under way started from, if it isn't a count.
  FindPosition from_;
  bool fromIncluded_ = false;
  /// A search stopped because the text was about to change, to go on with if it reads the same.
  struct Paused {
    FindPosition from;
    FindDirection direction;
    bool fromIncluded;
    bool again;
    SearchProgress progress;
  };
  std::optional<Paused> paused_;
  QString status_;
  QTimer* const lookTimer_;
  QElapsedTimer searchTime_;
};

/// `count` as the field shows it, in German: "1.234".
QString germanCount(std::uint64_t count);
