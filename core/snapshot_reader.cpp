#include "core/snapshot_reader.h"

namespace core {

Snapshot::Snapshot(const platform::FileSystem& files, const std::string& path)
    : files_(files), path_(path), file_(files.open(path)) {}

}  // namespace core
