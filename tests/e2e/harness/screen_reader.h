#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/e2e/harness/process.h"

namespace e2e {

/// The Orca screen reader for one test, with a speech-dispatcher of its own that listens on its own
/// socket and plays to ALSA's null device, so that nothing of the user's is touched or heard. What
/// Orca says is read back from its debug log.
class ScreenReader {
 public:
  /// Starts both for clients of the session bus in `environment`, keeping their files in
  /// `directory`, and waits until Orca has greeted and takes events. Throws std::runtime_error
  /// when either doesn't come up.
  ScreenReader(const EnvironmentChanges& environment, const std::filesystem::path& directory);

  /// Everything Orca has said so far, one entry an utterance.
  std::vector<std::string> spoken() const;
  /// What Orca says after the first `count` utterances: waits until it has said something and
  /// then nothing for a while, or until `limit` has passed.
  std::vector<std::string> speechAfter(std::size_t count, std::chrono::milliseconds limit) const;
  /// Orca's debug log and the speech-dispatcher's output, for failure messages.
  std::string logs() const;

 private:
  std::filesystem::path directory_;
  std::unique_ptr<Process> speechDispatcher_;
  std::unique_ptr<Process> orca_;  // ended first: it speaks through the speech-dispatcher
};

}  // namespace e2e
