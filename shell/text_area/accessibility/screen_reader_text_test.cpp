// What a screen reader is told of a log view's changes, caret moves and selections.

#include "shell/text_area/accessibility/screen_reader_text.h"

#include <utility>

#include <string>
#include <vector>

#include <QAccessible>
#include <QTest>

#include <gtest/gtest.h>

#include "platform/testing/string_file.h"
#include "shell/text_area/accessibility/testing/readable_log_view.h"

// Readable strings in failure messages.
static void PrintTo(const QString& text, std::ostream* out) {
  *out << testing::PrintToString(text.toStdString());
}

namespace {

constexpr std::uint64_t UnlimitedMemory = ~std::uint64_t{0};

// What a view's screen reader side told accessibility clients.
struct Told {
  QAccessible::Event type;
  int position;
  QString removed;
  QString inserted;
};
std::vector<Told> told;

void record(QAccessibleEvent* event) {
  switch (event->type()) {
    case QAccessible::TextInserted: {
      auto* inserted = static_cast<QAccessibleTextInsertEvent*>(event);
      told.push_back({event->type(), inserted->changePosition(), {}, inserted->textInserted()});
      break;
    }
    case QAccessible::TextRemoved: {
      auto* removed = static_cast<QAccessibleTextRemoveEvent*>(event);
      told.push_back({event->type(), removed->changePosition(), removed->textRemoved(), {}});
      break;
    }
    case QAccessible::TextUpdated: {
      auto* updated = static_cast<QAccessibleTextUpdateEvent*>(event);
      told.push_back({event->type(), updated->changePosition(), updated->textRemoved(),
                      updated->textInserted()});
      break;
    }
    case QAccessible::TextCaretMoved:
      told.push_back({event->type(),
                      static_cast<QAccessibleTextCursorEvent*>(event)->cursorPosition(),
                      {},
                      {}});
      break;
    case QAccessible::TextSelectionChanged: {
      auto* selection = static_cast<QAccessibleTextSelectionEvent*>(event);
      told.push_back({event->type(),
                      selection->selectionStart(),
                      QString::number(selection->selectionEnd()),
                      {}});
      break;
    }
    default:
      break;
  }
}

class ScreenReaderTextTest : public ReadableLogViewTest {
 protected:
  ScreenReaderTextTest() { LogViewEvents::setEventSink(record); }
  ~ScreenReaderTextTest() override {
    LogViewEvents::setEventSink(nullptr);
    told.clear();
  }

  // The one change of text told since the last look: what it removed and what it put there
  // make the text before into the text after.
  void expectTextChangeFrom(const QString& before) {
    std::vector<Told> changes;
    for (const Told& event : std::exchange(told, {})) {
      if (event.type == QAccessible::TextInserted || event.type == QAccessible::TextRemoved ||
          event.type == QAccessible::TextUpdated)
        changes.push_back(event);
    }
    ASSERT_EQ(changes.size(), 1u);
    const Told& change = changes.front();
    QString after = before;
    after.replace(change.position, change.removed.size(), change.inserted);
    EXPECT_EQ(after, copied());
  }
};

TEST_F(ScreenReaderTextTest, AReloadTellsWhatChangedOnceTheTextWasRead) {
  view_.setText("alpha\r\nbeta\r\n");
  EXPECT_EQ(accessible_.characterCount(), 11);  // a client reads the text
  told.clear();

  QString before = copied();
  platform::testing::StringFile grown("alpha\r\nbeta\r\ngamma \xc3\xa4\r\n");
  view_.readLines(grown, UnlimitedMemory);
  expectTextChangeFrom(before);
  EXPECT_EQ(accessible_.characterCount(), 19);

  before = copied();
  view_.setText("alpha\r\nbe");
  expectTextChangeFrom(before);
  before = copied();
  view_.setText("other");
  expectTextChangeFrom(before);
}

TEST_F(ScreenReaderTextTest, CaretAndSelectionChangesAreTold) {
  view_.setText("alpha\r\nbeta\r\n");
  QTest::keyClick(&view_, Qt::Key_Home, Qt::ControlModifier);
  told.clear();
  QTest::keyClick(&view_, Qt::Key_Down);
  QTest::keyClick(&view_, Qt::Key_Right, Qt::ShiftModifier);
  ASSERT_EQ(told.size(), 3u);
  EXPECT_EQ(told[0].type, QAccessible::TextCaretMoved);
  EXPECT_EQ(told[0].position, 6);
  EXPECT_EQ(told[1].type, QAccessible::TextCaretMoved);
  EXPECT_EQ(told[1].position, 7);
  EXPECT_EQ(told[2].type, QAccessible::TextSelectionChanged);
  EXPECT_EQ(told[2].position, 6);
  EXPECT_EQ(told[2].removed, QStringLiteral("7"));

  // A reload drops the selection and puts the caret at the start of the last line.
  told.clear();
  view_.setText("alpha\r\nbeta\r\nmore\r\n");
  std::vector<QAccessible::Event> types;
  for (const Told& event : told)
    types.push_back(event.type);
  EXPECT_EQ(types, (std::vector<QAccessible::Event>{QAccessible::TextCaretMoved,
                                                    QAccessible::TextSelectionChanged}));
  EXPECT_EQ(told[0].position, 11);
}

TEST_F(ScreenReaderTextTest, AnAppendIsToldAsItsNewPartAndARewriteAtABoundedCost) {
  std::string log;
  for (int line = 1; line <= 3000; ++line)
    log += "Zeile " + std::to_string(line) + "\r\n";
  view_.setText(log);
  ASSERT_GT(accessible_.characterCount(), 2 * TextEvents::MaxChangeLength);

  // Lines appended.
  QString before = copied();
  told.clear();
  platform::testing::StringFile appended(log +
                                         "neu: Stra\xc3\x9f"
                                         "e\r\n");
  view_.readLines(appended, UnlimitedMemory);
  ASSERT_FALSE(told.empty());
  EXPECT_EQ(told.front().type, QAccessible::TextInserted);
  EXPECT_EQ(told.front().position, before.size());
  EXPECT_EQ(told.front().inserted, QStringLiteral("neu: Straße\n"));
  expectTextChangeFrom(before);

  // Rewritten from the first line on: told from that line's start, at most a screenful each way;
  // the text itself stays readable in full.
  before = copied();
  told.clear();
  platform::testing::StringFile rewritten("Zeile 0\r\n" + log);
  view_.readLines(rewritten, UnlimitedMemory);
  std::vector<Told> changes;
  for (const Told& event : told) {
    if (event.type == QAccessible::TextUpdated)
      changes.push_back(event);
  }
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes.front().position, 0);
  EXPECT_EQ(changes.front().removed.size(), TextEvents::MaxChangeLength);
  EXPECT_EQ(changes.front().inserted, copied().left(TextEvents::MaxChangeLength));
  EXPECT_EQ(accessible_.text(0, -1), copied());
  told.clear();

  // A last line that only goes on, and one whose last byte now ends a character: each told from
  // where it differs.
  const std::vector<std::pair<std::string, std::string>> steps = {
      {"erste\r\nletzte", "erste\r\nletzte Zeile"},
      {"erste\r\nletzte \xc3", "erste\r\nletzte \xc3\xa4h"},
  };
  for (const auto& [old, grown] : steps) {
    view_.setText(old);
    before = copied();
    ASSERT_EQ(accessible_.characterCount(), before.size());
    told.clear();
    view_.setText(grown);
    expectTextChangeFrom(before);
  }
}

}  // namespace
