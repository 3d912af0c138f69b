/*
 * Opens the file during construction, so when opening throws, no Snapshot comes to exist.
 */
#include "core/snapshot.h"

namespace core {

Snapshot::Snapshot(const platform::FileSystem& files, const std::string& path, ReloadCause cause)
    : file_(files.open(path)), cause_(cause) {}

}  // namespace core
