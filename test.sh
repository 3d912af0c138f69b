#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite: the release build's tests (GUI tests
# under Xvfb, which they start themselves), then the core tests once more under ASan + UBSan.
set -euo pipefail
cd "$(dirname "$0")"

scripts/install-deps.sh

jobs=$(nproc)
cmake --preset release >/dev/null
cmake --build --preset release -j "$jobs"
ctest --preset release -j "$jobs"

cmake --preset sanitize >/dev/null
cmake --build --preset sanitize -j "$jobs"
ctest --preset sanitize -j "$jobs"
