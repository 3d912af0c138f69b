// The program as a screen reader meets it: on a private session bus with its accessibility bus,
// read through AT-SPI by atspi_probe.py (see zeilwacht_fixture.h for the display).

#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>

#include <gtest/gtest.h>

#include "tests/e2e/harness/accessibility_buses.h"
#include "tests/e2e/zeilwacht_fixture.h"

// Readable strings in failure messages.
static void PrintTo(const QString& text, std::ostream* out) {
  *out << testing::PrintToString(text.toStdString());
}

namespace e2e {
namespace {

class AccessibilityTest : public ZeilwachtTest {
 protected:
  void startBuses() {
    buses_ = std::make_unique<AccessibilityBuses>(x_);
    environment_ = buses_->environment();
  }

  // Runs the probe against the program; what it found, by name.
  std::map<std::string, QJsonValue> probe(const std::string& appended) {
    const CommandResult result =
        runCommand({"/usr/bin/python3", ZEILWACHT_ATSPI_PROBE, std::to_string(program_->pid()),
                    pathOf("app.log"), appended},
                   environment_, std::chrono::seconds(60));
    EXPECT_EQ(result.exitCode, 0) << result.output;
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
    return found;
  }

  static QString text(const QJsonValue& value) { return value.toString(); }

  std::unique_ptr<AccessibilityBuses> buses_;
  EnvironmentChanges environment_;
};

TEST_F(AccessibilityTest, AScreenReaderReadsTheLogFollowsItAndSeesTheKeyboardSelection) {
  ASSERT_NO_FATAL_FAILURE(startBuses());
  const std::string first = "erste Zeile: Grüße aus Köln";
  const std::string last = "letzte Zeile: Übermaß an Ärger";
  writeFile("app.log", first + "\nzweite\n" + last + "\n");
  EnvironmentChanges environment = environment_;
  // Qt offers its tree on the accessibility bus only when asked; this asks for good.
  environment["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1";
  ASSERT_NO_FATAL_FAILURE(startProgram({"app.log"}, environment));
  waitForCaption(std::string("Zeilwacht V1\\.5 -> app\\.log") + ReadCaptionTime);

  const std::string appended = "neu: Straße\n";
  std::map<std::string, QJsonValue> found = probe(appended);
  ASSERT_FALSE(found.contains("error")) << text(found["error"]).toStdString();
  EXPECT_EQ(text(found["role"]), "text");
  EXPECT_TRUE(found["read_only"].toBool());
  EXPECT_TRUE(found["multi_line"].toBool());

  const QString shown = QString::fromStdString(first + "\nzweite\n" + last + "\n");
  EXPECT_EQ(text(found["text"]), shown);
  EXPECT_EQ(found["count"].toInt(), shown.size());
  EXPECT_EQ(text(found["first_line"]), QString::fromStdString(first + "\n"));
  EXPECT_EQ(text(found["last_line"]), QString::fromStdString(last + "\n"));

  // After the append and the reload.
  const QString grown = shown + QString::fromStdString(appended);
  EXPECT_EQ(text(found["after_text"]), grown);
  EXPECT_EQ(found["after_count"].toInt(), grown.size());
  EXPECT_EQ(text(found["after_last_line"]), QString::fromStdString(appended));
  bool insertedTheNewLine = false;
  for (const QJsonValue change : found["changes"].toArray()) {
    insertedTheNewLine =
        insertedTheNewLine || (change["type"].toString() == "object:text-changed:insert" &&
                               text(change["text"]).endsWith(QString::fromStdString(appended)));
  }
  EXPECT_TRUE(insertedTheNewLine) << "no text-changed event with the new line";

  // Ctrl+Home, Shift+Down, Shift+Right.
  EXPECT_EQ(text(found["selection"]), QString::fromStdString(first + "\nz"));
  EXPECT_EQ(found["caret"].toInt(), QString::fromStdString(first + "\nz").size());
}

}  // namespace
}  // namespace e2e
