#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/exception.h"
#include "platform/file_system.h"
#include "platform/testing/string_file.h"
#include "text/log_text.h"

namespace text::testing {

/// Where a text that leaves its bytes in the file reads them again: one file in memory, as it is
/// now, whatever the path. Change `content` and `identity` to change the file under the text.
class OneFile : public platform::FileSystem {
 public:
  std::optional<platform::FileStatus> status(const std::string&) const override {
    return platform::FileStatus{.lastWrite = 0, .size = content.size(), .identity = identity};
  }
  std::unique_ptr<platform::OpenFile> open(const std::string&) const override {
    if (openFailure != 0)
      throw platform::FileError("Datei app.log kann nicht geöffnet werden. Fehler " +
                                    std::to_string(openFailure),
                                openFailure);
    return std::make_unique<platform::testing::StringFile>(content, 7, identity);
  }

  std::string content;
  /// When not 0, every open fails with this error code.
  int openFailure = 0;
  platform::FileIdentity identity{.device = 1, .inode = 1};
  const FilePlace place{*this, "app.log"};
};

}  // namespace text::testing
