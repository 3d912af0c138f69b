#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite: the release build's tests (GUI tests
# under Xvfb and weston, which they start themselves; the check of the Debian source and binary
# packages, which dpkg-buildpackage makes first), then every test but those of the real program and
# the package once more under ASan + UBSan: the platform, text and core tests and the widget tests on
# Qt's offscreen platform; then the tests that start threads under ThreadSanitizer; and last each fuzz target for a short fixed time.
set -euo pipefail
cd "$(dirname "$0")"

scripts/install-deps.sh

jobs=$(nproc)
cmake --preset release >/dev/null
cmake --build --preset release -j "$jobs"
cmake --build --preset release -j "$jobs" --target package
ctest --preset release -j "$jobs"

cmake --preset sanitize >/dev/null
cmake --build --preset sanitize -j "$jobs"
ctest --preset sanitize -j "$jobs"

# The tests labelled `threads` (the spread display-line count, the page-taking thread of a big
# read) under ThreadSanitizer; shell/testing/qt_tsan.supp holds what it can't see inside Qt.
cmake --preset tsan >/dev/null
cmake --build --preset tsan -j "$jobs"
ctest --preset tsan -j "$jobs"

# The fuzz targets (clang, libFuzzer, ASan + UBSan), each run for a short fixed time from its seeds.
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$jobs"
ctest --preset fuzz -j "$jobs"
