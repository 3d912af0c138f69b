#pragma once

#include <memory>
#include <optional>
#include <string>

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
    return std::make_unique<platform::testing::StringFile>(content, 7, identity);
  }

  std::string content;
  platform::FileIdentity identity{.device = 1, .inode = 1};
  const FilePlace place{*this, "app.log"};
};

}  // namespace text::testing
