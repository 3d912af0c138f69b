// The real program on a private X display with a window manager (see zeilwacht_fixture.h).

#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/e2e/zeilwacht_fixture.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;

// Runs the real program and judges it from outside: by its caption, its X properties, the pixels
// it draws, and the text it hands to the clipboard or the primary selection. A test first puts its
// files in the session's directory, then calls startProgram, which fills in `window_` and
// `program_` for the steps that follow. Where a file is read, the caption with its read time is
// the signal that the content is in. X requests take effect some time after they are sent, so
// results are polled rather than looked at once. The parameterized suites keep their cases in
// small structs that give the test its name and its input.
struct CaptionCase {
  const char* name;
  std::vector<std::string> arguments;
  std::string caption;  // a regular expression
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of its
// type; without it a failing case would be printed as raw bytes.
void PrintTo(const CaptionCase& given, std::ostream* out) {
  *out << given.name;
}

// The fixture already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second testing::Test base.
class CaptionTest : public ZeilwachtTest, public testing::WithParamInterface<CaptionCase> {};

TEST_P(CaptionTest, TellsWhatWasRead) {
  writeFile("app.log", "erste\nzweite\n");
  // Has to exist, so that a caption with a read time proves the name was opened as a path. It also
  // makes the case with two arguments choose between two files that are both there.
  writeFile("-reverse", "eine Datei, keine Option\n");
  std::filesystem::create_directory(pathOf("ordner"));
  // An ASSERT inside startProgram leaves only that function; the wrapper ends the test as well,
  // before anything uses an empty window id.
  ASSERT_NO_FATAL_FAILURE(startProgram(GetParam().arguments));
  // The pattern is read by std::regex and again by GoogleMock, so it must keep to syntax both
  // know. On a timeout the last caption seen comes back, and the matcher prints it.
  EXPECT_THAT(waitForCaption(GetParam().caption), testing::MatchesRegex(GetParam().caption));
}

// The function at the end makes each case's name part of the test's name, so the names must be
// unique and hold only letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Arguments, CaptionTest,
    testing::Values(CaptionCase{"NoFile", {}, "Zeilwacht V1\\.5 !keine Datei angegeben!"},
                    CaptionCase{"MissingFile",
                                {"fehlt.log"},
                                "Zeilwacht V1\\.5 -> fehlt\\.log !diese Datei gibt es nicht!"},
                    CaptionCase{"Directory",
                                {"ordner"},
                                "Zeilwacht V1\\.5 -> ordner !diese Datei gibt es nicht!"},
                    CaptionCase{"RelativePath",
                                {"app.log"},
                                std::string("Zeilwacht V1\\.5 -> app\\.log") + ReadCaptionTime},
                    CaptionCase{"FurtherArgumentsIgnored",
                                {"app.log", "-reverse"},
                                std::string("Zeilwacht V1\\.5 -> app\\.log") + ReadCaptionTime},
                    CaptionCase{"NameLikeAnOption",
                                {"-reverse"},
                                std::string("Zeilwacht V1\\.5 -> -reverse") + ReadCaptionTime}),
    [](const testing::TestParamInfo<CaptionCase>& info) { return info.param.name; });

TEST_F(ZeilwachtTest, WindowHasAFixedSizeCentredAndCanNeitherBeResizedNorMaximized) {
  ASSERT_NO_FATAL_FAILURE(startProgram({}));
  const Geometry shown = geometry();
  EXPECT_EQ(shown.width, 794);
  EXPECT_EQ(shown.height, 506);
  // The whole window, title bar and border included, centred on the 1280 x 1024 screen; an odd
  // margin may round either way.
  Geometry frame;
  // Until the window manager has set the frame extents they count as 0 and the height is just 506,
  // hence the first condition. With a frame 530 high, say, y has to come within 1 of (1024 - 530)
  // / 2 = 247. The outcome isn't asserted here, as the expectations below tell which part failed.
  waitUntil([&] {
    frame = frameGeometry();
    return frame.height > 506 && std::abs(frame.y - (1024 - frame.height) / 2) <= 1;
  });
  EXPECT_GT(frame.height, 506) << "no frame around the window";
  EXPECT_NEAR(frame.x, (1280 - frame.width) / 2, 1);
  EXPECT_NEAR(frame.y, (1024 - frame.height) / 2, 1);

  // Equal minimum and maximum sizes are how an X client tells the window manager that its size is
  // fixed.
  const std::string sizeHints = property("WM_NORMAL_HINTS");
  EXPECT_THAT(sizeHints, testing::HasSubstr("minimum size: 794 by 506"));
  EXPECT_THAT(sizeHints, testing::HasSubstr("maximum size: 794 by 506"));
  // This property is written by the window manager, so it shows what it made of the hints. The
  // bare "MAXIMIZE" covers the horizontal and the vertical action at once.
  const std::string actions = property("_NET_WM_ALLOWED_ACTIONS");
  EXPECT_THAT(actions, testing::HasSubstr("_NET_WM_ACTION_MINIMIZE"));
  EXPECT_THAT(actions, testing::HasSubstr("_NET_WM_ACTION_CLOSE"));
  EXPECT_THAT(actions, testing::Not(testing::HasSubstr("MAXIMIZE")));
  EXPECT_THAT(actions, testing::Not(testing::HasSubstr("_NET_WM_ACTION_RESIZE")));

  // Ask for a maximized and then a larger window; the move asked for last shows the window
  // manager has dealt with both.
  x_.run({"wmctrl", "-i", "-r", window_, "-b", "add,maximized_vert,maximized_horz"});
  x_.run({"xdotool", "windowsize", window_, "1000", "700"});
  x_.run({"xdotool", "windowmove", window_, "20", "30"});
  // Centred, the window stands near x = (1280 - 794) / 2 = 243, so the move to 20 is a change that
  // shows. Sizes compared before it could still be those from before the requests.
  ASSERT_TRUE(waitUntil([&] { return geometry().x != shown.x; }));
  EXPECT_EQ(geometry().width, 794);
  EXPECT_EQ(geometry().height, 506);
}

TEST_F(ZeilwachtTest, IsSlightlyTranslucentAndCarriesItsIcon) {
  ASSERT_NO_FATAL_FAILURE(startProgram({}));
  // 245 of 255 on the 32-bit scale: 0xF5F5F5F5.
  EXPECT_THAT(property("_NET_WM_WINDOW_OPACITY"), testing::HasSubstr("= 4126537205"));
  EXPECT_THAT(property("_NET_WM_ICON"), testing::HasSubstr("Icon (32 x 32)"));
}

TEST_F(ZeilwachtTest, ShowsTheLastLineAtTheTopOnNavy) {
  std::string content;
  for (int i = 1; i <= 60; ++i) {
    content += "12:00:" + std::to_string(10 + i % 50) + " INFO Anfrage " + std::to_string(i) +
               " bearbeitet\n";
  }
  writeFile("app.log", content);
  ASSERT_NO_FATAL_FAILURE(startProgram({"app.log"}));
  waitForCaption(std::string("Zeilwacht V1\\.5 -> app\\.log") + ReadCaptionTime);

  // Two equal screenshots only show that nothing is changing, which also holds for a window that
  // has read nothing yet; the wait for the caption has to come first.
  const XwdImage shown = settledScreenshot();
  ASSERT_EQ(shown.width(), 794);
  ASSERT_EQ(shown.height(), 506);
  // The right and bottom bounds are exclusive: (0, 0, 1, 481) is the single column x = 0, rows 0
  // to 480.
  auto navyIn = [&](int left, int top, int right, int bottom) {
    for (int y = top; y < bottom; ++y) {
      for (int x = left; x < right; ++x) {
        if (!(shown.pixel(x, y) == Navy)) {
          return false;
        }
      }
    }
    return true;
  };
  EXPECT_TRUE(navyIn(0, 0, 1, 481)) << "the column left of the text area";
  EXPECT_TRUE(navyIn(0, 482, 650, 506)) << "the strip below the text area";
  EXPECT_TRUE(navyIn(20, 22, 700, 460)) << "the view below the last line";
  // The counterpart to the three checks above, which a window that is navy all over would pass
  // too.
  EXPECT_FALSE(navyIn(20, 3, 700, 20)) << "no text in the first line";

  int brightPixels = 0;
  for (int y = 3; y < 20; ++y) {
    for (int x = 3; x < 700; ++x) {
      const Rgb colour = shown.pixel(x, y);
      // Navy has no red or green at all, so the background can't count; the limit of 200 still
      // lets in the slightly darker edges of smoothed strokes.
      brightPixels += colour.red > 200 && colour.green > 200 && colour.blue > 200 ? 1 : 0;
    }
  }
  EXPECT_GT(brightPixels, 50) << "the last line isn't written in white";
}

TEST_F(ZeilwachtTest, SelectAllAndCopyGiveTheFileLinesAndTypingChangesNothing) {
  // One line ends in CR LF, one in LF, one in CR and the last in nothing. CR LF must count as one
  // break, or an empty line would follow "eins".
  writeFile("app.log", "eins\r\nzwei\nDrei\rvier");
  ASSERT_NO_FATAL_FAILURE(startProgram({"app.log"}));
  waitForCaption(std::string("Zeilwacht V1\\.5 -> app\\.log") + ReadCaptionTime);

  // Every line ends in a line break, the last one too.
  const std::string lines = "eins\nzwei\nDrei\nvier\n";
  EXPECT_EQ(waitForClipboard(lines), lines);
  // The copy before this left the whole text selected and the area focused, so in a writable area
  // the first key would replace everything.
  x_.run({"xdotool", "type", "--delay", "5", "getippt"});
  x_.run({"xdotool", "key", "Delete"});
  EXPECT_EQ(copyAll(), lines);
}

// Controls show as boxes but copy as themselves, and a byte Windows-1252 leaves undefined as the
// C1 control Windows reads it as: in UTF-8 on the clipboard.
TEST_F(ZeilwachtTest, ControlsAndUndefinedBytesCopyBackAsTheCharactersTheyStandFor) {
  // The two pairs starting with \xc2 are valid UTF-8 for U+0085 and U+009B, while the five bytes
  // at the end are not UTF-8. The literal is split before "1m" because a hex escape takes in every
  // hex digit after it, and "\x9b1" would be one number.
  writeFile("app.log",
            "\x1b[31mrot\x1b[0m \x07\x7f \xc2\x85\xc2\x9b"
            "1m \x81\x8d\x8f\x90\x9d\n");
  ASSERT_NO_FATAL_FAILURE(startProgram({"app.log"}));
  waitForCaption(std::string("Zeilwacht V1\\.5 -> app\\.log") + ReadCaptionTime);
  // What was valid UTF-8 comes back unchanged; each lone byte becomes the code point of the same
  // value, so 0x81 turns into U+0081, which is \xc2\x81.
  const std::string copied =
      "\x1b[31mrot\x1b[0m \x07\x7f \xc2\x85\xc2\x9b"
      "1m \xc2\x81\xc2\x8d\xc2\x8f\xc2\x90\xc2\x9d\n";
  EXPECT_EQ(waitForClipboard(copied), copied);
}

TEST_F(ZeilwachtTest, WithoutAFileTheTextAreaTakesTyping) {
  ASSERT_NO_FATAL_FAILURE(startProgram({}));
  waitForCaption("Zeilwacht V1\\.5 !keine Datei angegeben!");
  x_.run({"xdotool", "mousemove", "--window", window_, "400", "200", "click", "1"});
  x_.run({"xdotool", "type", "--delay", "5", "Notiz"});
  // Typed text comes back without a line break at its end, unlike a file's last line. Repeating
  // the copy is harmless, as it only selects and never types.
  EXPECT_EQ(waitForClipboard("Notiz"), "Notiz");
}

// Qt's own texts are German too, also in an English session: the writable text area's menu takes
// "k" for "&Kopieren", where an English one would want "c" for "&Copy".
TEST_F(ZeilwachtTest, TheEditorsContextMenuIsGermanInAnEnglishSession) {
  // These values are applied after the fixture's own LC_ALL and replace it.
  ASSERT_NO_FATAL_FAILURE(startProgram(
      {}, {{"LC_ALL", "en_US.UTF-8"}, {"LANG", "en_US.UTF-8"}, {"LANGUAGE", "en_US:en"}}));
  waitForCaption("Zeilwacht V1\\.5 !keine Datei angegeben!");
  x_.run({"xdotool", "mousemove", "--window", window_, "400", "200", "click", "1"});
  x_.run({"xdotool", "type", "--delay", "5", "Wort"});
  // Qt enables the menu's copy entry only while something is selected.
  x_.run({"xdotool", "key", "--clearmodifiers", "ctrl+a"});
  const std::string pid = std::to_string(program_->pid());
  // The open menu is a top-level X window of the same process, so it raises this count.
  const auto visibleWindows = [&] {
    std::istringstream found(x_.run({"xdotool", "search", "--onlyvisible", "--pid", pid}).output);
    int count = 0;
    for (std::string id; found >> id;)
      ++count;
    return count;
  };
  const int before = visibleWindows();
  x_.run({"xdotool", "mousemove", "--window", window_, "400", "200", "click", "3"});
  ASSERT_TRUE(waitUntil([&] { return visibleWindows() > before; })) << "no menu opened";
  // Sent only once the menu is open; any earlier, the key would go to the text area and overwrite
  // the selected word.
  x_.run({"xdotool", "key", "k"});
  std::string copied;
  // Reads the clipboard alone. waitForClipboard would press Ctrl+C itself, and the test would pass
  // without the menu having copied anything.
  EXPECT_TRUE(waitUntil([&] {
    return (copied = x_.run({"xclip", "-o", "-selection", "clipboard"}).output) == "Wort";
  })) << "copied: "
      << copied;
}

TEST_F(ZeilwachtTest, FollowsTheGrowingFile) {
  writeFile("app.log", "erste Zeile\n");
  ASSERT_NO_FATAL_FAILURE(startProgram({"app.log"}));
  waitForCaption(std::string("Zeilwacht V1\\.5 -> app\\.log") + ReadCaptionTime);
  // Seeing the first content before appending makes sure the second line can only come from a
  // later read.
  EXPECT_EQ(waitForClipboard("erste Zeile\n"), "erste Zeile\n");

  std::ofstream(pathOf("app.log"), std::ios::app) << "zweite Zeile\n";
  EXPECT_EQ(waitForClipboard("erste Zeile\nzweite Zeile\n"), "erste Zeile\nzweite Zeile\n");
}

TEST_F(ZeilwachtTest, AFifoNeitherHangsTheWindowNorIsReadForever) {
  // Nothing here opens the pipe for writing, so an ordinary blocking open for reading would wait
  // forever.
  ASSERT_EQ(::mkfifo(pathOf("rohr").c_str(), 0644), 0);
  ASSERT_NO_FATAL_FAILURE(startProgram({"rohr"}));
  waitForCaption(std::string("Zeilwacht V1\\.5 -> rohr") + ReadCaptionTime);

  // A regular file takes its place: it is read at the next tick.
  std::filesystem::remove(pathOf("rohr"));
  // The pipe has to be gone by now: otherwise this would open it for writing and wait for a reader
  // instead of creating a file.
  writeFile("rohr", "jetzt eine Datei\n");
  EXPECT_EQ(waitForClipboard("jetzt eine Datei\n"), "jetzt eine Datei\n");
}

TEST_F(ZeilwachtTest, AFileNameWithALineBreakShowsItVisiblyInOneCaption) {
  // A line break is legal in a Linux file name. The caption is to show U+240A, the visible symbol
  // for a line feed, in its place.
  writeFile("zwei\nzeilen.log", "Inhalt\n");
  ASSERT_NO_FATAL_FAILURE(startProgram({"zwei\nzeilen.log"}));
  EXPECT_THAT(
      waitForCaption(std::string("Zeilwacht V1\\.5 -> zwei\u240Azeilen\\.log") + ReadCaptionTime),
      testing::MatchesRegex(std::string("Zeilwacht V1\\.5 -> zwei\u240Azeilen\\.log") +
                            ReadCaptionTime));
}

TEST_F(ZeilwachtTest, AFileNameInLatin1ReadsRightInTheCaption) {
  // \xE4 is "ä" in Latin-1 but no valid UTF-8 before an "r". The file has to be opened by its
  // original bytes, while the caption shows the letter in UTF-8.
  writeFile("M\xE4rz.log", "Inhalt\n");
  ASSERT_NO_FATAL_FAILURE(startProgram({"M\xE4rz.log"}));
  const std::string expected = std::string("Zeilwacht V1\\.5 -> März\\.log") + ReadCaptionTime;
  EXPECT_THAT(waitForCaption(expected), testing::MatchesRegex(expected));
}

// What the user selects in the read-only text area is offered for a middle-click paste elsewhere.
// The view shows the file's last line at its top; "WINDOW" stands for the window's id.
struct PrimaryCase {
  const char* name;
  // Run in order, each as a process of its own; a mouse button pressed by one stays down until a
  // later one releases it.
  std::vector<std::vector<std::string>> commands;
};

void PrintTo(const PrimaryCase& given, std::ostream* out) {
  *out << given.name;
}

class PrimaryTest : public ZeilwachtTest, public testing::WithParamInterface<PrimaryCase> {};

TEST_P(PrimaryTest, OffersTheSelectionAsThePrimarySelection) {
  writeFile("app.log", "erste Zeile\nzweite Zeile \xc3\xa4\x1b\n");
  ASSERT_NO_FATAL_FAILURE(startProgram({"app.log"}));
  waitForCaption(std::string("Zeilwacht V1\\.5 -> app\\.log") + ReadCaptionTime);
  for (const std::vector<std::string>& command : GetParam().commands) {
    runOnWindow(command);
  }
  // The selection stops before the line's break, so there is no "\n" here, but the control
  // character at the end belongs to it.
  const std::string expected = "zweite Zeile \xc3\xa4\x1b";
  std::string offered;
  // The gesture is made once and only the reading is repeated, since the selection may be offered
  // a moment later.
  waitUntil([&] {
    return (offered = x_.run({"xclip", "-o", "-selection", "primary"}).output) == expected;
  });
  EXPECT_EQ(offered, expected);
}

// Both gestures begin at the left edge of the first visible line. The drag passes through x = 300
// so that the area sees a move with the button down, then ends at 700, well past the text.
INSTANTIATE_TEST_SUITE_P(
    Gestures, PrimaryTest,
    testing::Values(
        PrimaryCase{"MouseDrag",
                    {{"xdotool", "mousemove", "--window", "WINDOW", "3", "10", "mousedown", "1"},
                     {"xdotool", "mousemove", "--window", "WINDOW", "300", "10"},
                     {"xdotool", "mousemove", "--window", "WINDOW", "700", "10", "mouseup", "1"}}},
        PrimaryCase{"ShiftEnd",
                    {{"xdotool", "mousemove", "--window", "WINDOW", "3", "10", "click", "1"},
                     {"xdotool", "key", "--clearmodifiers", "shift+End"}}}),
    [](const testing::TestParamInfo<PrimaryCase>& info) { return info.param.name; });

TEST_F(ZeilwachtTest, ATripleClickSelectsTheWholeLine) {
  writeFile("app.log", "erste Zeile\nzweite Zeile mit W\xc3\xb6rtern\n");
  ASSERT_NO_FATAL_FAILURE(startProgram({"app.log"}));
  waitForCaption(std::string("Zeilwacht V1\\.5 -> app\\.log") + ReadCaptionTime);
  x_.run({"xdotool", "mousemove", "--window", window_, "60", "10", "click", "--repeat", "3",
          "--delay", "60", "1"});
  x_.run({"xdotool", "key", "--clearmodifiers", "ctrl+c"});
  // Unlike the drag, a triple click takes the line's break along.
  const std::string expected = "zweite Zeile mit W\xc3\xb6rtern\n";
  std::string copied;
  // copyAll won't do here: its Ctrl+A would replace the selection under test with both lines.
  waitUntil([&] {
    return (copied = x_.run({"xclip", "-o", "-selection", "clipboard"}).output) == expected;
  });
  EXPECT_EQ(copied, expected);
}

struct CloseCase {
  const char* name;
  std::vector<std::string> command;  // "WINDOW" stands for the window's id
};

void PrintTo(const CloseCase& given, std::ostream* out) {
  *out << given.name;
}

class CloseTest : public ZeilwachtTest, public testing::WithParamInterface<CloseCase> {};

TEST_P(CloseTest, ClosingTheWindowEndsTheProgramWithExitCodeZero) {
  writeFile("app.log", "Zeile\n");
  ASSERT_NO_FATAL_FAILURE(startProgram({"app.log"}));
  waitForCaption(std::string("Zeilwacht V1\\.5 -> app\\.log") + ReadCaptionTime);

  runOnWindow(GetParam().command);
  // A vanished window isn't enough: the process itself has to end, within ten seconds and with
  // status 0.
  EXPECT_EQ(program_->waitForExit(10s), 0);
}

// With -i, wmctrl takes the word as a window id rather than as part of a title.
INSTANTIATE_TEST_SUITE_P(
    Ways, CloseTest,
    testing::Values(CloseCase{"WindowManagerRequest", {"wmctrl", "-i", "-c", "WINDOW"}},
                    // The window manager closes on Alt+F4 only when the key really is pressed
                    // on a focused window: sent to a window that doesn't have the focus yet (a
                    // loaded machine), xdotool would hand it to the window alone.
                    CloseCase{"AltF4",
                              {"xdotool", "windowactivate", "--sync", "WINDOW", "key",
                               "--clearmodifiers", "alt+F4"}}),
    [](const testing::TestParamInfo<CloseCase>& info) { return info.param.name; });

}  // namespace
}  // namespace e2e
