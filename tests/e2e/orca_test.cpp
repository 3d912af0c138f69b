// The program as a blind user meets it: read by the Orca screen reader, on a private session bus
// with its accessibility bus (see accessibility_test.cpp for the same read through AT-SPI
// directly), with what Orca says taken from its debug log.

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/e2e/harness/accessibility_buses.h"
#include "tests/e2e/harness/screen_reader.h"
#include "tests/e2e/zeilwacht_fixture.h"

namespace e2e {
namespace {

using Speech = std::vector<std::string>;
using namespace std::chrono_literals;

// How long Orca may take to react to a key or a change of the log.
constexpr auto ReactionLimit = 10s;
// How long Orca must stay silent to count as saying nothing.
constexpr auto SilenceTime = 3s;

bool anySays(const Speech& speech, const std::string& words) {
  return std::ranges::any_of(speech, [&](const std::string& utterance) {
    return utterance.find(words) != std::string::npos;
  });
}

std::string listed(const Speech& speech) {
  std::string list;
  for (const std::string& utterance : speech) {
    list += "  '" + utterance + "'\n";
  }
  return list.empty() ? "  (nothing)\n" : list;
}

class OrcaTest : public ZeilwachtTest {
 protected:
  void TearDown() override {
    if (HasFailure() && orca_) {
      std::cerr << orca_->logs() << '\n';
    }
    ZeilwachtTest::TearDown();
  }

  // Orca's reaction to `action`.
  template <typename Action>
  Speech speechAfter(Action action, std::chrono::milliseconds limit = ReactionLimit) {
    const std::size_t before = orca_->spoken().size();
    action();
    return orca_->speechAfter(before, limit);
  }

  void key(const std::string& name) const { x_.run({"xdotool", "key", "--clearmodifiers", name}); }

  std::unique_ptr<AccessibilityBuses> buses_;
  std::unique_ptr<ScreenReader> orca_;
};

TEST_F(OrcaTest, ReadsTheNewestLineScreenLinesAndAppendsButNotAnUnchangedReload) {
  buses_ = std::make_unique<AccessibilityBuses>(x_);
  orca_ = std::make_unique<ScreenReader>(buses_->environment(), x_.directory());

  const std::string first = "erste Zeile: Grüße aus Köln";
  // About three screen lines at the text area's width.
  std::string wrapped = "Anfang der langen Zeile:";
  for (int word = 1; word <= 40; ++word) {
    wrapped += word < 10 ? " Wort0" : " Wort";
    wrapped += std::to_string(word);
  }
  wrapped += " Ende";
  const std::string newest = "letzte Zeile: Übermaß an Ärger";
  writeFile("app.log", first + "\nzweite\n" + wrapped + "\n" + newest + "\n");

  // Started only once Orca listens: a Qt program that comes up with Orca may stay off the
  // accessibility bus, or Orca may miss its window's activation. Qt finds that bus through the
  // session bus, and goes on it because Orca asked for accessibility there.
  const Speech onFocus = speechAfter(
      [&] { ASSERT_NO_FATAL_FAILURE(startProgram({"app.log"}, buses_->environment())); });
  ASSERT_FALSE(window_.empty());
  EXPECT_TRUE(anySays(onFocus, newest) && !anySays(onFocus, first))
      << "on focus, Orca is to read the newest line; it said:\n"
      << listed(onFocus);

  // Up from the newest line, onto the last screen line of the wrapped line.
  const Speech onUp = speechAfter([&] { key("Up"); });
  EXPECT_TRUE(anySays(onUp, "Wort40 Ende") && !anySays(onUp, "Anfang"))
      << "Up onto a wrapped line is to read that screen line only; Orca said:\n"
      << listed(onUp);

  const std::string appended = "neu: Straße";
  const Speech onAppend =
      speechAfter([&] { std::ofstream(pathOf("app.log"), std::ios::app) << appended << '\n'; });
  EXPECT_TRUE(anySays(onAppend, appended) && !anySays(onAppend, first))
      << "an appended line is to be read; Orca said:\n"
      << listed(onAppend);

  // The caret away from where a reload would put it, so that one that moves it is heard.
  speechAfter([&] { key("End"); }, SilenceTime);
  // A new last-write time on the same content: the program reads the file again, as it does every
  // 30 seconds, and finds the text as it was. The reload shows in the caption's time of the last
  // read, given to the second, so it comes a second after the last one.
  const std::string readBefore = caption();
  std::this_thread::sleep_for(1100ms);
  const Speech onReload = speechAfter(
      [&] {
        std::filesystem::last_write_time(pathOf("app.log"),
                                         std::filesystem::file_time_type::clock::now());
        waitUntil([&] { return caption() != readBefore; });
      },
      SilenceTime);
  EXPECT_NE(caption(), readBefore) << "the program did not read the file again";
  EXPECT_TRUE(onReload.empty()) << "a reload of an unchanged file is to say nothing; Orca said:\n"
                                << listed(onReload);
}

// The keys stay in the find field while the matches are shown in the text: what a search ends with
// is said as a notification, the status and the line of the match, once the count is done.
TEST_F(OrcaTest, FindSaysTheMatchWithItsLineAndWhenThereIsNone) {
  buses_ = std::make_unique<AccessibilityBuses>(x_);
  orca_ = std::make_unique<ScreenReader>(buses_->environment(), x_.directory());
  writeFile("app.log",
            "erste Zeile\nFehler: Platte voll\nzweite Zeile\nFehler: Netz weg\nletzte Zeile\n");
  speechAfter([&] { ASSERT_NO_FATAL_FAILURE(startProgram({"app.log"}, buses_->environment())); });
  ASSERT_FALSE(window_.empty());

  const Speech onOpen = speechAfter([&] { key("ctrl+f"); });
  EXPECT_TRUE(anySays(onOpen, "Suchen") && !anySays(onOpen, "notification"))
      << "Ctrl+F is to bring the field, and nothing else; Orca said:\n"
      << listed(onOpen);
  const Speech onFound = speechAfter(
      [&] {
        x_.run({"xdotool", "type", "--delay", "50", "fehler"});
      },
      SilenceTime);
  EXPECT_TRUE(anySays(onFound, "2 von 2: Fehler: Netz weg"))
      << "the newest match and its line are to be said; Orca said:\n"
      << listed(onFound);
  const Speech onStep = speechAfter([&] { key("Return"); }, SilenceTime);
  EXPECT_TRUE(anySays(onStep, "1 von 2: Fehler: Platte voll"))
      << "Enter is to say the next older match; Orca said:\n"
      << listed(onStep);
  const Speech onNone = speechAfter([&] { key("x"); }, SilenceTime);
  EXPECT_TRUE(anySays(onNone, "nicht gefunden")) << "Orca said:\n" << listed(onNone);

  // Back with its query, the field searches again and says so once: what was said last time is
  // not said over again.
  speechAfter([&] { key("Escape"); }, SilenceTime);
  const Speech onReopen = speechAfter([&] { key("ctrl+f"); }, SilenceTime);
  EXPECT_EQ(std::ranges::count_if(onReopen,
                                  [](const std::string& utterance) {
                                    return utterance.find("notification") != std::string::npos;
                                  }),
            1)
      << "Orca said:\n"
      << listed(onReopen);
}

}  // namespace
}  // namespace e2e
