#!/usr/bin/env bash
# Soak test, not part of CI: the program follows a log that grows by about 1,000 lines a second and
# is rotated every 5 s, for 60 s, under Xvfb. Every 2 s it copies what the window shows (Ctrl+A,
# Ctrl+C) and checks that each line is whole; every second it samples the resident memory.
# Prints torn lines (there must be none) and memory over time (it must stay flat).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
cd "$here"

# The log writer is the benchmarks' (bench/grow_log), built with them.
scripts/install-deps.sh --bench
cmake --preset bench >/dev/null
cmake --build --preset bench -j "$(nproc)" --target zeilwacht grow_log >/dev/null

work="$(mktemp -d)"
cleanup() {
  kill "${program:-}" "${writer:-}" "${xvfb:-}" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

mkfifo "$work/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$work/display" >/dev/null 2>&1 &
xvfb=$!
read -r -t 10 display <"$work/display"
export DISPLAY=":$display"

log="$work/app.log"
: >"$log"
build-bench/zeilwacht "$log" &
program=$!
window=$(xdotool search --sync --onlyvisible --pid "$program" | head -n 1)

# Lines of about 100 bytes that check themselves, rotated every 5 s: about 1,000 lines a second.
build-bench/bench/grow_log --self-checking --rotate-every 5 "$log" 100000 60 &
writer=$!

torn=0
checks=0
echo "second  rss_kib  lines_shown"
for second in $(seq 1 60); do
  sleep 1
  rss=$(awk '/^VmRSS/ {print $2}' "/proc/$program/status")
  shown="-"
  if ((second % 2 == 0)); then
    xdotool windowfocus --sync "$window" key --window "$window" ctrl+a ctrl+c
    xclip -o -selection clipboard >"$work/shown.txt" 2>/dev/null || : >"$work/shown.txt"
    shown=$(wc -l <"$work/shown.txt")
    # A whole line is "seq=N len=L", a space, exactly L bytes and a closing "|".
    bad=$(awk '{
        if (match($0, /^seq=[0-9]+ len=[0-9]+ /) == 0) { print; next }
        split($0, parts, " "); len = substr(parts[2], 5) + 0
        if (length($0) != RLENGTH + len + 1 || substr($0, length($0)) != "|") print
      }' "$work/shown.txt" | wc -l)
    torn=$((torn + bad))
    checks=$((checks + 1))
  fi
  printf '%6d  %7s  %s\n' "$second" "$rss" "$shown"
done
wait "$writer"
echo "checks: $checks, torn lines: $torn"
((torn == 0))
