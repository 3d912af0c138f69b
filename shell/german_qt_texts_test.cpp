/*
 * Reads labels off real Qt widgets to check that they are German; the test installs no translation
 * itself, so one must be in place before it runs.
 */
#include "shell/german_qt_texts.h"

#include <memory>

#include <QAction>
#include <QDialogButtonBox>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStringList>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

// The application object of the tests is the program's own, so Qt's texts are what users read.
TEST(GermanQtTextsTest, TheEditorsMenuAndStandardButtonsReadGerman) {
  QPlainTextEdit editor;
  // The caller owns this menu, hence the smart pointer.
  const std::unique_ptr<QMenu> menu(editor.createStandardContextMenu());
  QStringList texts;
  for (const QAction* action : menu->actions()) {
    // Qt may put the shortcut after a tab: "&Kopieren\tCtrl+C" is cut to "&Kopieren", whatever the
    // platform's keys.
    if (!action->isSeparator())
      texts << action->text().section(QLatin1Char('\t'), 0, 0);
  }
  EXPECT_EQ(texts.join(QLatin1Char('|')).toStdString(),
            "&Rückgängig|Wieder&herstellen|&Ausschneiden|&Kopieren|Einf&ügen|Löschen|"
            "Alles auswählen");

  QDialogButtonBox buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  EXPECT_EQ(buttons.button(QDialogButtonBox::Cancel)->text().toStdString(), "Abbrechen");
}

}  // namespace
