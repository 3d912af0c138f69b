#!/usr/bin/env bash
# Installs what is missing, builds the release program and starts it on FILE.
# FILE is taken as given, relative to the directory you call this from.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"

if [[ $# -lt 1 ]]; then
  echo "Usage: ./run.sh FILE" >&2
  exit 2
fi

(
  cd "$here"
  scripts/install-deps.sh
  cmake --preset release >/dev/null
  cmake --build --preset release -j "$(nproc)" --target zeilwacht
)
exec "$here/build/zeilwacht" "$@"
