/*
 * Opens the file and keeps `files` by reference, so that file system must outlive the snapshot.
 */
#include "core/snapshot_reader.h"

namespace core {

Snapshot::Snapshot(const platform::FileSystem& files, const std::string& path, bool onlyStampsMoved)
    : files_(files), path_(path), file_(files.open(path)), onlyStampsMoved_(onlyStampsMoved) {}

}  // namespace core
