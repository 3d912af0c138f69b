#include "tests/e2e/harness/screen_reader.h"

#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "tests/e2e/harness/x_session.h"

namespace e2e {
namespace {

using Clock = std::chrono::steady_clock;
// The speech-dispatcher lists all of espeak-ng's voices before it listens: seconds.
constexpr auto StartLimit = std::chrono::seconds(20);
// How long Orca must have been silent for its reaction to an event to count as complete.
constexpr auto QuietTime = std::chrono::seconds(2);

std::string contentOf(const std::filesystem::path& file) {
  std::ifstream stream(file);
  return std::string(std::istreambuf_iterator<char>(stream), {});
}

// Without a sound card, audio that goes where the defaults send it blocks the speech-dispatcher,
// and Orca waits for it until its own watchdog ends it.
void writeSpeechDispatcherSettings(const std::filesystem::path& directory) {
  std::filesystem::create_directories(directory / "modules");
  std::ofstream(directory / "speechd.conf")
      << "LogLevel 3\n"
      << "LogDir \"" << directory.string() << "\"\n"
      << "AudioOutputMethod \"alsa\"\n"
      << "AudioALSADevice \"null\"\n"
      << "AddModule \"espeak-ng\" \"sd_espeak-ng\" \"espeak-ng.conf\"\n"
      << "DefaultModule espeak-ng\n";
  std::ofstream(directory / "modules" / "espeak-ng.conf");
}

// Orca logs an utterance as "SPEECH OUTPUT: '<text>'", mostly followed by the voice, a Python
// dictionary such as "{'established': False}", with or without a space before it. `logged` is what
// follows the opening quote.
std::string utteranceIn(std::string_view logged) {
  for (const std::string_view voice : {"' {", "'{"}) {
    if (const auto end = logged.find(voice); end != std::string_view::npos) {
      return std::string(logged.substr(0, end));
    }
  }
  if (logged.ends_with('\'')) {
    logged.remove_suffix(1);
  }
  return std::string(logged);
}

}  // namespace

ScreenReader::ScreenReader(const EnvironmentChanges& environment,
                           const std::filesystem::path& directory)
    : directory_(directory) {
  const std::filesystem::path settings = directory_ / "speech-dispatcher";
  writeSpeechDispatcherSettings(settings);
  const std::filesystem::path socket = directory_ / "speech";
  speechDispatcher_ = std::make_unique<Process>(
      Launch{{"speech-dispatcher", "--run-single", "--timeout", "0", "--communication-method",
              "unix_socket", "--socket-path", socket.string(), "--config-dir", settings.string()},
             environment,
             "",
             (directory_ / "speech-dispatcher.log").string(),
             -1});
  if (!waitUntil([&] { return std::filesystem::exists(socket); }, StartLimit)) {
    throw std::runtime_error("the speech-dispatcher did not come up:\n" + logs());
  }

  EnvironmentChanges orcaEnvironment = environment;
  orcaEnvironment["SPEECHD_ADDRESS"] = "unix_socket:" + socket.string();
  // Should that socket fail, Orca's client must not start a speech-dispatcher of the defaults.
  orcaEnvironment["SPEECHD_CMD"] = "/bin/false";
  // Orca's messages in English, and its settings neither read from nor written to the user's.
  orcaEnvironment["LC_ALL"] = "C.UTF-8";
  orcaEnvironment["LANGUAGE"] = std::nullopt;
  orcaEnvironment["GSETTINGS_BACKEND"] = "memory";
  orcaEnvironment["XDG_DATA_HOME"] = (directory_ / "data").string();
  std::filesystem::create_directories(directory_ / "orca-settings");
  orca_ = std::make_unique<Process>(
      Launch{{"/usr/bin/python3", ZEILWACHT_ORCA_LAUNCHER, (directory_ / "orca-debug.log").string(),
              (directory_ / "orca-settings").string()},
             orcaEnvironment,
             "",
             (directory_ / "orca.log").string(),
             -1});
  // Orca greets, then starts taking events; a program that comes before that may go unheard.
  const bool listening = waitUntil(
      [&] {
        return !spoken().empty() &&
               contentOf(directory_ / "orca-debug.log").find("ORCA: Starting registry") !=
                   std::string::npos;
      },
      StartLimit);
  if (!listening) {
    throw std::runtime_error("Orca did not come up:\n" + logs());
  }
}

std::vector<std::string> ScreenReader::spoken() const {
  static constexpr std::string_view Marker = "SPEECH OUTPUT: '";
  std::vector<std::string> utterances;
  std::istringstream lines(contentOf(directory_ / "orca-debug.log"));
  for (std::string line; std::getline(lines, line);) {
    if (const auto at = line.find(Marker); at != std::string::npos) {
      utterances.push_back(utteranceIn(std::string_view(line).substr(at + Marker.size())));
    }
  }
  return utterances;
}

std::vector<std::string> ScreenReader::speechAfter(std::size_t count,
                                                   std::chrono::milliseconds limit) const {
  const auto deadline = Clock::now() + limit;
  std::size_t heard = count;
  auto lastHeard = Clock::now();
  while (true) {
    const std::size_t now = spoken().size();
    if (now != heard) {
      heard = now;
      lastHeard = Clock::now();
    } else if (heard > count && Clock::now() - lastHeard >= QuietTime) {
      break;
    }
    if (Clock::now() >= deadline) {
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  std::vector<std::string> all = spoken();
  return {all.begin() + static_cast<std::ptrdiff_t>(std::min(count, all.size())), all.end()};
}

std::string ScreenReader::logs() const {
  // The end of the debug log: what Orca made of the last events.
  const std::string debugLog = contentOf(directory_ / "orca-debug.log");
  constexpr std::size_t Tail = 60'000;
  return "Orca's output:\n" + contentOf(directory_ / "orca.log") + "\nspeech-dispatcher output:\n" +
         contentOf(directory_ / "speech-dispatcher.log") + "\nthe end of Orca's debug log:\n" +
         debugLog.substr(debugLog.size() > Tail ? debugLog.size() - Tail : 0);
}

}  // namespace e2e
