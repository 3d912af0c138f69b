// Find in the log as a user meets it in the real program: Ctrl+F, typing, the keys that step from
// match to match, an append while the field is open, Esc. What the field tells and what is
// selected are read over AT-SPI, as a screen reader reads them (find_probe.py, on buses of the
// test's own); the marks and the view's place from screenshots; the copy from the clipboard.

#include <chrono>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/e2e/harness/accessibility_buses.h"
#include "tests/e2e/zeilwacht_fixture.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;

/// The colour matches on screen are marked in, and the selection's highlight.
const Rgb Mark{128, 96, 0};

/// What the probe found: the field, and the text's selection and the line its caret stands in.
struct Seen {
  std::string error;
  bool fieldShowing = false;
  std::string fieldText;
  std::string status;
  std::string selection;
  std::string caretLine;
};

std::ostream& operator<<(std::ostream& out, const Seen& seen) {
  return out << "error '" << seen.error << "', field " << (seen.fieldShowing ? "shown" : "hidden")
             << " '" << seen.fieldText << "', status '" << seen.status << "', selection '"
             << seen.selection << "', caret in '" << seen.caretLine << "'";
}

// 400 lines; "ERROR 1<n>" in every tenth up to the 290th, so 29 matches of "ERROR 1", the newest
// 110 lines above the last; "error 1<n>" in small letters between them, which a query with a
// capital letter doesn't find.
std::string logLines() {
  std::string lines;
  for (int n = 1; n <= 400; ++n) {
    char time[32];
    std::snprintf(time, sizeof time, "2026-12-20 10:%02d:%02d ", n / 60 % 60, n % 60);
    lines += time;
    if (n % 10 == 0 && n < 300)
      lines += "ERROR 1" + std::to_string(n) + " Platte " + std::to_string(n) + " voll\n";
    else if (n % 10 == 5)
      lines += "error 1" + std::to_string(n) + " klein geschrieben\n";
    else
      lines += "INFO Anfrage " + std::to_string(n) + " bearbeitet\n";
  }
  return lines;
}

class FindTest : public ZeilwachtTest {
 protected:
  // The program on logLines(), on the accessibility bus, with the keyboard's focus; the field
  // opened with Ctrl+F.
  void startAndOpenTheField() {
    buses_ = std::make_unique<AccessibilityBuses>(x_);
    writeFile("app.log", logLines());
    EnvironmentChanges environment = buses_->environment();
    // Qt offers its tree on the accessibility bus only when asked; this asks for good.
    environment["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1";
    ASSERT_NO_FATAL_FAILURE(startProgram({"app.log"}, environment));
    waitForCaption(std::string("Zeilwacht V1\\.5 -> app\\.log") + ReadCaptionTime);
    // The keys go to the window that has the focus; a click would move the caret searches go from.
    runOnWindow({"xdotool", "windowactivate", "--sync", "WINDOW"});
    keys({"ctrl+f"});
    Seen seen;
    ASSERT_TRUE(waitUntil([&] { return (seen = look()).fieldShowing; })) << seen;
  }

  void keys(const std::vector<std::string>& names) const {
    std::vector<std::string> command = {"xdotool", "key", "--clearmodifiers"};
    command.insert(command.end(), names.begin(), names.end());
    x_.run(command);
  }

  void type(const std::string& text) const { x_.run({"xdotool", "type", "--delay", "5", text}); }

  Seen look() const {
    const CommandResult result =
        runCommand({"/usr/bin/python3", ZEILWACHT_FIND_PROBE, std::to_string(program_->pid())},
                   buses_->environment(), 30s);
    std::map<std::string, QJsonValue> found;
    std::istringstream lines(result.output);
    for (std::string line; std::getline(lines, line);) {
      const auto equals = line.find('=');
      if (equals == std::string::npos)
        continue;
      // Wrapped in an array, so that any JSON value parses.
      const QJsonDocument value =
          QJsonDocument::fromJson(QByteArray::fromStdString("[" + line.substr(equals + 1) + "]"));
      found[line.substr(0, equals)] = value.array().at(0);
    }
    const auto text = [&](const char* name) { return found[name].toString().toStdString(); };
    Seen seen;
    seen.error = result.exitCode == 0 ? text("error") : "the probe failed:\n" + result.output;
    seen.fieldShowing = found["field_showing"].toBool();
    seen.fieldText = text("field_text");
    seen.status = text("field_status");
    seen.selection = text("selection");
    seen.caretLine = text("caret_line");
    return seen;
  }

  // Waits until the field tells `status`; returns what was seen last.
  Seen waitForStatus(const std::string& status) const {
    Seen seen;
    waitUntil([&] { return (seen = look()).status == status; });
    return seen;
  }

  // Pixels of `colour` in the text area, its scroll bars left out.
  static int pixelsOf(const XwdImage& image, const Rgb& colour) {
    int count = 0;
    for (int y = 0; y < TextBottom; ++y)
      for (int x = 0; x < TextRight; ++x)
        count += image.pixel(x, y) == colour ? 1 : 0;
    return count;
  }

  static bool sameText(const XwdImage& one, const XwdImage& other) {
    for (int y = 0; y < TextBottom; ++y)
      for (int x = 0; x < TextRight; ++x)
        if (!(one.pixel(x, y) == other.pixel(x, y)))
          return false;
    return true;
  }

  // The text area left of its vertical and above its horizontal scroll bar.
  static constexpr int TextRight = 770;
  static constexpr int TextBottom = 460;

  std::unique_ptr<AccessibilityBuses> buses_;
};

TEST_F(FindTest, TypingFindsTheNewestMatchAboveTheCaretAndTheKeysStepFromMatchToMatch) {
  ASSERT_NO_FATAL_FAILURE(startAndOpenTheField());

  // A query nowhere in the log; one letter less, and it is found.
  type("ERROR 1x");
  Seen seen = waitForStatus("nicht gefunden");
  EXPECT_EQ(seen.status, "nicht gefunden") << seen;
  EXPECT_EQ(seen.fieldText, "ERROR 1x");
  keys({"BackSpace"});
  seen = waitForStatus("29 von 29");
  ASSERT_EQ(seen.status, "29 von 29") << "the small letters' lines counted too? " << seen;
  EXPECT_EQ(seen.selection, "ERROR 1");
  EXPECT_THAT(seen.caretLine, testing::HasSubstr("ERROR 1290 Platte"));

  // Enter and F3 to the next older match, with Shift to the next newer; round once at either end.
  struct Step {
    const char* key;
    const char* status;
    const char* line;
  };
  for (const Step& step :
       {Step{"Return", "28 von 29", "ERROR 1280 Platte"},
        Step{"shift+F3", "29 von 29", "ERROR 1290 Platte"},
        Step{"shift+Return", "1 von 29, vom Anfang an weitergesucht", "ERROR 110 Platte"},
        Step{"F3", "29 von 29, vom Ende an weitergesucht", "ERROR 1290 Platte"},
        Step{"Return", "28 von 29", "ERROR 1280 Platte"}}) {
    keys({step.key});
    seen = waitForStatus(step.status);
    EXPECT_EQ(seen.status, step.status) << step.key << ": " << seen;
    EXPECT_EQ(seen.selection, "ERROR 1") << step.key;
    EXPECT_THAT(seen.caretLine, testing::HasSubstr(step.line)) << step.key;
  }
}

TEST_F(FindTest, WhileTheFieldIsOpenAnAppendLeavesTheMatchInViewAndEscShowsTheLastLine) {
  ASSERT_NO_FATAL_FAILURE(startAndOpenTheField());
  type("ERROR 1");
  Seen seen = waitForStatus("29 von 29");
  ASSERT_EQ(seen.status, "29 von 29") << seen;
  // One older: the newest match is on screen too, below this one.
  keys({"Return"});
  seen = waitForStatus("28 von 29");
  ASSERT_EQ(seen.status, "28 von 29") << seen;
  ASSERT_THAT(seen.caretLine, testing::HasSubstr("ERROR 1280 Platte"));

  // The match shown, in the selection's colour, and the other on screen marked.
  const XwdImage found = settledScreenshot();
  EXPECT_GT(pixelsOf(found, Mark), 100) << "the other matches on screen aren't marked";

  // The newest line now holds a match: the count takes it, the view stays where it is.
  std::ofstream(pathOf("app.log"), std::ios::app) << "2026-12-20 10:06:41 ERROR 1401 neu\n";
  seen = waitForStatus("28 von 30");
  EXPECT_EQ(seen.status, "28 von 30") << seen;
  EXPECT_EQ(seen.selection, "ERROR 1");
  EXPECT_THAT(seen.caretLine, testing::HasSubstr("ERROR 1280 Platte"));
  EXPECT_TRUE(sameText(settledScreenshot(), found)) << "the view moved";

  // Copied from the text, where Shift+Tab takes the keys; Ctrl+F takes them back to the field.
  keys({"shift+Tab", "ctrl+c"});
  std::string copied;
  waitUntil([&] {
    return (copied = x_.run({"xclip", "-o", "-selection", "clipboard"}).output) == "ERROR 1";
  });
  EXPECT_EQ(copied, "ERROR 1");

  keys({"ctrl+f", "Escape"});
  ASSERT_TRUE(waitUntil([&] { return !(seen = look()).fieldShowing; })) << seen;
  EXPECT_EQ(seen.selection, "") << "still selected after Esc";
  // As a reload leaves it: the last line at the top, below it only navy, nothing marked; the
  // strip navy where the field was.
  const XwdImage closed = settledScreenshot();
  EXPECT_EQ(pixelsOf(closed, Mark), 0);
  int navyBelowTheFirstLine = 0;
  for (int y = 22; y < TextBottom; ++y)
    for (int x = 20; x < 700; ++x)
      navyBelowTheFirstLine += closed.pixel(x, y) == Navy ? 1 : 0;
  EXPECT_EQ(navyBelowTheFirstLine, (TextBottom - 22) * 680) << "the last line isn't at the top";
  int navyInTheStrip = 0;
  for (int y = 482; y < 506; ++y)
    for (int x = 0; x < 650; ++x)
      navyInTheStrip += closed.pixel(x, y) == Navy ? 1 : 0;
  EXPECT_EQ(navyInTheStrip, 24 * 650) << "the field is still drawn";
}

}  // namespace
}  // namespace e2e
