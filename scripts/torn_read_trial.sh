#!/usr/bin/env bash
# Torn-read trial, not part of CI: a writer rewrites the followed log in place while the program
# reads it and puts the last-write time back (scripts/torn_read_trial.py), 50 tries on a log held
# in memory (15 MB) and 50 on one left in its file (20 MB), under Xvfb. Prints every try and the
# torn and stale lines the window showed afterwards (there must be none).
# Usage: scripts/torn_read_trial.sh [TRIES] [PROGRAM]
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
cd "$here"
tries="${1:-50}"
program="${2:-}"

if [[ -z "$program" ]]; then
  scripts/install-deps.sh
  cmake --preset release >/dev/null
  cmake --build --preset release -j 4 --target zeilwacht >/dev/null
  program="$here/build/zeilwacht"
fi

work="$(mktemp -d)"
cleanup() {
  kill "${xvfb:-}" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

mkfifo "$work/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$work/display" >/dev/null 2>&1 &
xvfb=$!
read -r -t 10 display <"$work/display"
export DISPLAY=":$display"

status=0
for bytes in 15000000 20000000; do
  python3 scripts/torn_read_trial.py "$program" "$bytes" "$tries" || status=1
done
exit "$status"
