#!/usr/bin/env bash
# How the program copes with big, growing logs. Installs what is missing, builds the benchmarks,
# makes two logs (1,000,000 lines, about 151 MB, and 16,500,000 lines, about 2.5 GB; the same bytes
# every time, kept between runs in ${TMPDIR:-/tmp}/zeilwacht-bench) and prints every figure beside
# `wc -l` or `cat` on the same file, measured in the same run, with the targets it is held to.
# Then the same for logs in other scripts and for huge single lines, beside the ASCII ones.
# Usage: ./bench.sh [--small | --big | --short | --scripts | --huge | --bigger-than-memory]
#   --small:   the 151 MB log only, no other scripts
#   --big:     the 2.5 GB log only
#   --short:   only 100,000,000 two-digit lines (286 MiB), the whole program beside glogg
#   --scripts: only the logs in other scripts and the huge lines
#   --huge:    only the huge lines
#   --bigger-than-memory: only a log of 30 GB (the 2.5 GB log twelve times over), bigger than
#              these machines' memory; it needs about 35 GB of free disk
set -euo pipefail
cd "$(dirname "$0")"

data="${TMPDIR:-/tmp}/zeilwacht-bench"
sizes=(1000000 16500000)
ascii_logs=true
script_logs=true
huge_logs=true
short_logs=true
copies=1  # how many times the ASCII log is written into the followed one
passes=3  # how often a figure is taken to keep the least or the median
appends=5
patience=120  # seconds a step may take before it is given up
case "${1:-}" in
  "") ;;
  --small) sizes=(1000000) script_logs=false huge_logs=false short_logs=false ;;
  --big) sizes=(16500000) script_logs=false huge_logs=false short_logs=false ;;
  --short) sizes=() ascii_logs=false script_logs=false huge_logs=false ;;
  --bigger-than-memory)
    # Every pass reads 30 GB from disk: each figure is taken once.
    sizes=(16500000) script_logs=false huge_logs=false short_logs=false copies=12
    passes=1 appends=1 patience=1800
    ;;
  --scripts) sizes=(1000000) ascii_logs=false short_logs=false ;;  # the Chinese log's twin
  --huge) sizes=() ascii_logs=false script_logs=false short_logs=false ;;
  *)
    echo "Usage: ./bench.sh [--small | --big | --short | --scripts | --huge | --bigger-than-memory]" >&2
    exit 2
    ;;
esac

scripts/install-deps.sh --bench
cmake --preset bench >/dev/null
cmake --build --preset bench -j "$(nproc)" --target make_log grow_log follow_bench log_view_bench store_bench find_bench drive zeilwacht

# Writes FILE with `make_log FILE COUNT KIND` unless it is there already from the same make_log.
make_data() {
  if [[ ! -s "$1" || build-bench/bench/make_log -nt "$1" ]]; then
    build-bench/bench/make_log "$@"
  fi
}

mkdir -p "$data"
for lines in "${sizes[@]}"; do
  make_data "$data/log-$lines.txt" "$lines"
done

# About 30 MB of each script: the line counts are what make each log that size.
script_names=(ascii arabic hebrew devanagari chinese arabic-tenth emoji)
declare -A script_lines=([ascii]=208000 [arabic]=151000 [hebrew]=157000 [devanagari]=106000
  [chinese]=187500 [arabic-tenth]=200500 [emoji]=173000)
declare -A script_titles=([ascii]="ASCII" [arabic]="Arabic" [hebrew]="Hebrew"
  [devanagari]="Devanagari" [chinese]="Chinese" [arabic-tenth]="every tenth line Arabic"
  [emoji]="ASCII with emoji")
huge_lines=(line-ascii-20MB line-arabic-20MB line-ascii-200MB)  # the twin before the Arabic
if $script_logs; then
  for name in "${script_names[@]}"; do
    make_data "$data/script-$name.txt" "${script_lines[$name]}" "$name"
  done
  make_data "$data/chinese-1000000.txt" 1000000 chinese
fi
if $short_logs; then
  make_data "$data/two-digit-100000000.txt" 100000000 two-digit
fi
if $huge_logs; then
  make_data "$data/line-ascii-200MB.txt" 209715200 line-ascii
  make_data "$data/line-arabic-20MB.txt" 20971520 line-arabic
  make_data "$data/line-ascii-20MB.txt" 20971520 line-ascii
fi

# The clock in ns, and short waits, without starting a process: the loops below that watch a
# program must not take the CPU of this 2-core machine from it.
now() { echo $((${EPOCHREALTIME/./} * 1000)); }
exec {never_ready}<> <(:)
pause() { read -r -t "$1" -u "$never_ready" || true; }
seconds() { awk -v ns="$1" 'BEGIN { printf "%.3f", ns / 1e9 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
verdict() { awk -v v="$1" -v l="$2" -v t="$3" 'BEGIN { print (v <= l ? "ok   " : "MISS ") t }'; }
median_of() { printf '%s\n' "$@" | sort -n | sed -n "$((($# + 1) / 2))p"; }

# Fastest of three `wc -l` runs on FILE, in ns of wall time.
time_wc() {
  local best=0 start elapsed
  for ((pass = 0; pass < passes; pass++)); do
    start=$(now)
    wc -l "$1" >/dev/null
    elapsed=$(($(now) - start))
    if ((best == 0 || elapsed < best)); then best=$elapsed; fi
  done
  echo "$best"
}

# Least CPU time (user + system, in ns) of three `cat FILE > /dev/null` runs.
cpu_of_cat() {
  local best=0 cpu
  for ((pass = 0; pass < passes; pass++)); do
    cpu=$( { TIMEFORMAT='%3U %3S'; time cat "$1" >/dev/null; } 2>&1 | awk '{ printf "%.0f", ($1 + $2) * 1e9 }')
    if ((best == 0 || cpu < best)); then best=$cpu; fi
  done
  echo "$best"
}

for lines in "${sizes[@]}"; do
  $ascii_logs && ((copies == 1)) || break
  echo
  echo "== Text view and reading, in one process (Qt offscreen), $lines lines"
  build-bench/bench/follow_bench "$data/log-$lines.txt" "$data" 2>/dev/null ||
    echo "  (follow_bench found a fault)"
done

# The text alone, its bytes left in the file (a fingerprint per 128 KiB block) against held.
for lines in "${sizes[@]}"; do
  $ascii_logs && ((copies == 1)) || break
  copy="$data/store-bench.log"
  cp "$data/log-$lines.txt" "$copy"
  cat_ns=$(cpu_of_cat "$copy")
  echo
  echo "== Reading with the bytes left in the file (the text alone), $lines lines"
  declare -A figure=()
  while read -r name value; do figure[$name]=$value; done < <(build-bench/bench/store_bench "$copy")
  rm -f "$copy"
  printf "  %-52s %8s s\n" "cat FILE > /dev/null, CPU (least of 3)" "$(seconds "$cat_ns")"
  for row in "held_first_read:first read, held" "stored_first_read:first read, stored" \
    "held_reload:reload after a 1 KB append, held (median of 5)" \
    "stored_reload:reload after a 1 KB append, stored (median of 5)" \
    "stored_unchanged_reload:reload of the unchanged file, stored (median of 3)"; do
    ns=${figure[${row%%:*}]:-0}
    printf "  %-52s %8s s %7s x cat\n" "${row#*:}" "$(seconds "$ns")" "$(ratio "$ns" "$cat_ns")"
  done
  printf "  %-52s %8s MB, fingerprints %s KB\n" "bytes held, held" \
    "$(awk -v b="${figure[held_bytes]:-0}" 'BEGIN { printf "%.1f", b / 1048576 }')" \
    "$(awk -v b="${figure[stored_fingerprint_bytes]:-0}" 'BEGIN { printf "%.1f", b / 1024 }')"
  if [[ "${figure[same_lines]:-0}" != 1 ]]; then echo "  (stored and held lines differ)"; fi
done

# Find: the search alone, the text held and left in the file, beside grep -c and -ci on the file.
for lines in "${sizes[@]}"; do
  $ascii_logs && ((copies == 1)) || break
  echo
  echo "== Find in the log (the search alone, fastest of 3), $lines lines"
  build-bench/bench/find_bench "$data/log-$lines.txt" || echo "  (find_bench found a fault)"
  # The same from the disk, the page cache emptied (as root only) before the search and grep.
  if ((lines == 16500000)); then
    build-bench/bench/find_bench --cold "$data/log-$lines.txt" || true
  fi
done
# A search on one huge line: the window waits for it to stop when another letter replaces it.
if $huge_logs; then
  echo
  echo "== Find on one huge line: stopping a search (the search alone)"
  huge_files=()
  for log in "${huge_lines[@]}"; do huge_files+=("$data/$log.txt"); done
  build-bench/bench/find_bench --huge "${huge_files[@]}" || true
fi

# ---------------------------------------------------------------------------------------------
# The whole program: started on a copy of a log under Xvfb; the caption and /proc tell when it has
# shown the file and gone idle. CPU times are of all its threads together, from schedstat, in ns.
# It is driven as the end-to-end tests drive it, through their harness (tests/e2e/harness/drive):
# the same X session with a window manager, keys, clicks, readings of /proc and ping.
program=build-bench/zeilwacht
drive=build-bench/tests/e2e/drive
session_pid=""
program_pid=""
cleanup() {
  if [[ -n "$program_pid" ]]; then kill "$program_pid" 2>/dev/null || true; fi
  if [[ -n "$session_pid" ]]; then kill "$session_pid" 2>/dev/null || true; fi
  rm -f "$data/follow-program.log" "$data/empty.log" "$data/growing.log" "$data/session"
}
trap cleanup EXIT

# An Xvfb server with a window manager: keys go to the window that has the input focus, and under
# Xvfb only a window manager gives it; without one, every key below would reach nobody and cost
# nothing.
rm -f "$data/session"
"$drive" session >"$data/session" &
session_pid=$!
for _ in $(seq 300); do [[ -s "$data/session" ]] && break; pause 0.05; done
export "$(head -n 1 "$data/session")"

# Sends one click at X Y in the text area, or one key, to the program's window.
click_at() { "$drive" click "$window" "$1" "$2" 1; }
press() { "$drive" key "$1"; }
window_picture() { "$drive" screenshot "$window"; }
# CPU of COUNT steps, each until the program is quiet again; the steps take the COMMANDs (each a
# command and its words in one argument) in turn. Prints the median and the largest step (all
# threads, from schedstat), the mean step from utime + stime in /proc/PID/stat, and the median
# held to 25 ms: a forced reload (every 30 s) may fall into one step. Says so when the window
# looked the same after the first step as before it. Usage: steps_row TITLE COUNT COMMAND...
steps_row() {
  local title=$1 count=$2 cpus=() cpu step before_picture changed=true used
  shift 2
  local commands=("$@")
  before_picture=$(window_picture)
  used=$(process_ns "$program_pid")
  for ((step = 0; step < count; step++)); do
    # shellcheck disable=SC2086  # each is a command and its words
    cpu=$(reload_cpu ${commands[step % ${#commands[@]}]})
    if [[ -n "$cpu" ]]; then cpus+=("$cpu"); fi
    if ((step == 0)) && [[ "$(window_picture)" == "$before_picture" ]]; then changed=false; fi
  done
  used=$(($(process_ns "$program_pid") - used))
  if ((${#cpus[@]} == 0)); then
    printf "  %-52s %s\n" "$title" "not idle again within $patience s"
    return
  fi
  local m largest
  m=$(median_of "${cpus[@]}")
  largest=$(printf '%s\n' "${cpus[@]}" | sort -n | tail -n 1)
  printf "  %-52s %8s s  largest %6s s  stat %6s s  %s\n" "$title, $count steps" "$(seconds "$m")" \
    "$(seconds "$largest")" \
    "$(awk -v t="$used" -v c="$count" 'BEGIN { printf "%.3f", t / 1e9 / c }')" \
    "$(verdict "$m" 25000000 "<= 0.025 s")"
  if ! $changed; then echo "    (the window did not change: the figures above may be of nothing)"; fi
}
all_threads_ns() { "$drive" threads-cpu "$1"; }
# The same in clock ticks, but of all threads the process ever had: a read beside the window runs
# on a thread that has ended by the time it is looked at, and schedstat lists living ones only.
process_ns() { "$drive" cpu "$1" || echo 0; }
# Waits until process PID (the program by default) has used no CPU time for 500 ms; prints when
# it last did (ns), or nothing when it kept working for two minutes. Usage: wait_idle SINCE [PID]
wait_idle() { "$drive" idle "${2:-$program_pid}" "$1" "$patience" || true; }

# Starts the program on FILE; sets start (ns), program_pid, and shown (ns; empty when the caption
# did not show the file within two minutes). The caption shows the read time once FILE is shown:
# "... -> FILE HH:MM:SS"; it is looked at every 50 ms.
start_program() {
  start=$(now)
  "$program" "$1" >/dev/null 2>&1 &
  program_pid=$!
  shown=$("$drive" caption-shows "$program_pid" "$1" "$patience" || true)
}

stop_program() {
  kill "$program_pid" 2>/dev/null || true
  wait "$program_pid" 2>/dev/null || true
  program_pid=""
}

# Another Qt log viewer on FILE: from its start until its window is up and it has gone idle (it
# has indexed the file and painted its first screen). Prints ns, or nothing; leaves its peak
# resident memory (kB) in $data/glogg-peak-kb.
glogg_first_view() {
  command -v glogg >/dev/null || return 0
  local other_start other_pid other_shown="" other_idle=""
  other_start=$(now)
  glogg "$1" >/dev/null 2>&1 &
  other_pid=$!
  if "$drive" window "$other_pid" "$patience" >/dev/null; then other_shown=$(now); fi
  if [[ -n "$other_shown" ]]; then other_idle=$(wait_idle "$other_shown" "$other_pid"); fi
  "$drive" peak-memory "$other_pid" >"$data/glogg-peak-kb" 2>/dev/null || true
  kill "$other_pid" 2>/dev/null || true
  wait "$other_pid" 2>/dev/null || true
  if [[ -n "$other_idle" ]]; then echo $((other_idle - other_start)); fi
}

# Appends COUNT lines of 60 bytes to FILE, one every SECONDS. Usage: append_lines FILE COUNT SECONDS
append_lines() {
  local line
  for ((line = 0; line < $2; line++)); do
    printf '2026-12-19 12:00:00.000 INFO appended line %08d of the bench run\n' "$line" >>"$1"
    pause "$3"
  done
}

# Another log viewer's CPU (ns, all its threads) while FILE grows by a 60-byte line every 100 ms for
# 20 s, once it has opened FILE and gone idle; prints nothing when it isn't installed or didn't open.
glogg_follow_ns() {
  command -v glogg >/dev/null || return 0
  local other_pid other_start before after line
  other_start=$(now)
  glogg "$1" >/dev/null 2>&1 &
  other_pid=$!
  "$drive" window "$other_pid" 30 >/dev/null || true
  if [[ -z "$(wait_idle "$other_start" "$other_pid")" ]]; then
    kill "$other_pid" 2>/dev/null || true
    return 0
  fi
  before=$(process_ns "$other_pid")
  append_lines "$1" 200 0.1
  after=$(process_ns "$other_pid")
  kill "$other_pid" 2>/dev/null || true
  wait "$other_pid" 2>/dev/null || true
  echo $((after - before))
}

# The program's peak resident memory, held to its file of BYTES.
peak_memory_row() {
  local peak_kb limit_kb
  peak_kb=$("$drive" peak-memory "$program_pid")
  limit_kb=$(awk -v b="$1" 'BEGIN { printf "%.0f", 1.1 * b / 1024 + 80 * 1024 }')
  printf "  %-52s %8s MB                  %s\n" "peak resident memory while following" \
    "$(awk -v k="$peak_kb" 'BEGIN { printf "%.1f", k / 1024 }')" \
    "$(verdict "$peak_kb" "$limit_kb" "<= 1.1 x file + 80 MB = $((limit_kb / 1024)) MB")"
}

# The program's peak resident memory against a log whose bytes stay in its file of BYTES: at most
# 0.08 x the file + 80 MB (unless LIMIT is "glogg"), and no more than glogg's peak of GLOGG_KB when
# given. Usage: stored_memory_row BYTES [GLOGG_KB [LIMIT]]
stored_memory_row() {
  local peak_kb limit_kb target=""
  peak_kb=$("$drive" peak-memory "$program_pid")
  limit_kb=$(awk -v b="$1" 'BEGIN { printf "%.0f", 0.08 * b / 1024 + 80 * 1024 }')
  if [[ "${3:-}" != glogg ]]; then
    target=$(verdict "$peak_kb" "$limit_kb" "<= 0.08 x file + 80 MB = $((limit_kb / 1024)) MB")
  fi
  printf "  %-52s %8s MB                  %s\n" "peak resident memory while following" \
    "$(awk -v k="$peak_kb" 'BEGIN { printf "%.1f", k / 1024 }')" "$target"
  if [[ -n "${2:-}" ]]; then
    printf "  %-52s %8s MB                  %s\n" "  glogg's peak resident memory on the same file" \
      "$(awk -v k="$2" 'BEGIN { printf "%.1f", k / 1024 }')" "$(verdict "$peak_kb" "$2" "<= glogg's")"
  fi
}

# The first view of FILE, as above: sets first_view_ns, or leaves it empty and says why after
# TITLE. The program keeps running either way.
program_first_view() {
  first_view_ns=""
  start_program "$1"
  if [[ -z "$shown" ]]; then
    printf "  %-52s %s\n" "$2" "the caption did not show the file within $patience s"
    return
  fi
  local idle_since
  idle_since=$(wait_idle "$shown")
  if [[ -z "$idle_since" ]]; then
    printf "  %-52s %s\n" "$2" "caption set, but still working $patience s later"
    return
  fi
  first_view_ns=$((idle_since - start - 200000000))
  caption_ns=$((shown - start))
}

# How long the window leaves its user waiting: the longest answer to the window manager's ping,
# sent every 50 ms from outside for SECONDS (drive ping), held to 50 ms. Usage:
# event_loop_row TITLE SECONDS [WINDOW]
event_loop_row() {
  local answer longest
  answer=$("$drive" ping "${3:-$window}" "$2") || return 0
  longest=${answer%% *}
  printf "  %-52s %8s ms                 %s\n" "$1" "$longest" "$(verdict "$longest" 50 "<= 50 ms")"
}

# The event loop while the program reads FILE for its first view: the probe asks from the moment
# the window is there until SECONDS later.
first_read_event_loop_row() {
  local visible=""
  "$program" "$1" >/dev/null 2>&1 &
  program_pid=$!
  visible=$("$drive" window "$program_pid" 4 || true)
  if [[ -n "$visible" ]]; then
    event_loop_row "event loop: longest wait during the first read" "$2" "$visible"
  fi
  stop_program
}

# With accessibility on, as for every screen-reader user: the program on the first 570 MB of FILE,
# with an accessibility bus of its own, and its first key (Up) once it is idle: the event loop's
# longest answer while the key is handled, and the key's CPU.
accessibility_first_key_row() {
  command -v dbus-daemon >/dev/null && [[ -x /usr/libexec/at-spi-bus-launcher ]] || return 0
  local part="$data/accessible-570MB.txt" address bus_pid launcher_pid shown_at idle_since=""
  local before after probe_pid longest
  head -c 570000000 "$1" >"$part"
  { read -r address && read -r bus_pid; } < <(dbus-daemon --session --fork --print-address=1 --print-pid=1)
  export DBUS_SESSION_BUS_ADDRESS=$address QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
  /usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 &
  launcher_pid=$!
  start_program "$part"
  shown_at=$shown
  if [[ -n "$shown_at" ]]; then idle_since=$(wait_idle "$shown_at"); fi
  window=$("$drive" window "$program_pid" 0 || true)
  if [[ -n "$idle_since" && -n "$window" ]]; then
    before=$(process_ns "$program_pid")
    "$drive" ping "$window" 3 10 >"$data/ping-accessible" &
    probe_pid=$!
    pause 0.2
    "$drive" key-to "$window" Up
    wait "$probe_pid" || true
    after=$(process_ns "$program_pid")
    printf "  %-52s %8s s\n" "570 MB, accessibility on: CPU of the first key" "$(seconds $((after - before)))"
    longest=$(cut -d ' ' -f 1 "$data/ping-accessible")
    if [[ -n "$longest" ]]; then
      printf "  %-52s %8s ms                 %s\n" "  event loop: longest wait meanwhile" "$longest" \
        "$(verdict "$longest" 50 "<= 50 ms")"
    fi
  fi
  stop_program
  kill "$launcher_pid" "$bus_pid" 2>/dev/null || true
  unset DBUS_SESSION_BUS_ADDRESS QT_LINUX_ACCESSIBILITY_ALWAYS_ON
  rm -f "$part"
}

# "RATIO x WHAT   ok/MISS <= LIMIT x WHAT" for VALUE against BASE, or less when either is missing.
# Usage: against VALUE BASE WHAT [LIMIT]
against() {
  [[ -n "$1" && -n "$2" ]] || return 0
  printf "%7s x %-7s" "$(ratio "$1" "$2")" "$3"
  if [[ -n "${4:-}" ]]; then
    printf "  %s" "$(verdict "$1" "$(awk -v b="$2" -v l="$4" 'BEGIN { printf "%.0f", l * b }')" \
      "<= $4 x $3")"
  fi
}

seconds_or_dash() { if [[ -n "$1" ]]; then seconds "$1"; else echo "-"; fi; }
ratio_or_dash() { if [[ -n "$1" && -n "$2" ]]; then ratio "$1" "$2"; else echo "-"; fi; }

# CPU (ns, all threads) of the reload, or other work, that CHANGE (a command) sets off; prints
# nothing when the program did not go idle again.
reload_cpu() {
  local before after
  before=$(all_threads_ns "$program_pid")
  "$@"
  sleep 0.3  # the next poll tick comes within 200 ms
  [[ -n "$(wait_idle "$(now)")" ]] || return 0
  after=$(all_threads_ns "$program_pid")
  echo $((after - before))
}

# The median CPU of five reloads, each after the lines LINES are appended to $copy; nothing when
# the program never went idle again. Usage: append_reload_median LINES
append_reload_median() {
  local chunk=$1 cpu samples=()
  append_lines() { printf '%s\n' "$chunk" >>"$copy"; }
  for ((append = 0; append < appends; append++)); do
    cpu=$(reload_cpu append_lines)
    if [[ -n "$cpu" ]]; then samples+=("$cpu"); fi
  done
  if ((${#samples[@]} > 0)); then median_of "${samples[@]}"; fi
}

# TEXT as xdotool's key names, one a line; fails on a character other than a letter, a digit or a
# space.
keys_of() {
  local at character
  for ((at = 0; at < ${#1}; at++)); do
    character=${1:at:1}
    case "$character" in
      " ") echo space ;;
      [A-Za-z0-9]) echo "$character" ;;
      *) return 1 ;;
    esac
  done
}

# GNU grep OPTION QUERY FILE, fastest of $passes: prints the wall time (ns) and the count. Its
# output goes through a pipe: writing to /dev/null, GNU grep stops at the first match, as -q does.
time_grep() {
  local best=0 start elapsed count=""
  for ((pass = 0; pass < passes; pass++)); do
    start=$(now)
    count=$(grep "$1" -e "$2" "$3" || true)
    elapsed=$(($(now) - start))
    if ((best == 0 || elapsed < best)); then best=$elapsed; fi
  done
  echo "$best $count"
}

# Find in the log as its user does it, in the program's window: the caret to the end, Ctrl+F, QUERY
# typed (xdotool's keys, 12 ms apart, each letter starting a search in place of the one before),
# and then until the program is idle again, the count complete and the match shown. The time is
# taken before the last key is sent, so it holds the few ms xdotool takes to start. Then the field
# is emptied, which stops any search, and closed. Sets find_ns, or leaves it empty when the program
# was not idle again within $patience s. With a WINDOW, that window is pinged every 50 ms for
# SECONDS from just before the last key instead, and find_ms is the longest wait. With cold_reads
# true (find_rows sets it on a log bigger than memory), the page cache is emptied before the typing
# and the time is from the last key to the last paint of the field's status, the count shown.
# Usage: find_pass QUERY [WINDOW SECONDS]
find_pass() {
  local keys=() typed idle_at probe_pid
  mapfile -t keys < <(keys_of "$1")
  find_ns="" find_ms=""
  "$drive" key ctrl+End >/dev/null || true
  wait_idle "$(now)" >/dev/null
  if ${cold_reads:-false}; then drop_page_cache; fi
  "$drive" key ctrl+f "${keys[@]:0:${#keys[@]}-1}" >/dev/null || true
  if [[ -n "${2:-}" ]]; then
    "$drive" ping "$2" "$3" >"$data/ping-find" &
    probe_pid=$!
    pause 0.1
  fi
  typed=$(now)
  if ${cold_reads:-false}; then
    # There the forced re-read (every 30 s, some 20 s long on 30 GB) keeps the program busy beside
    # the search, so idle tells nothing of the search: the time is to the last paint of the field's
    # status (the right of the field: "1 von 13" once the count is complete), as the user sees it.
    local shown
    read -r shown _ < <("$drive" key-paints "$window" 258 485 147 17 120 "${keys[-1]}" || true)
    if [[ -n "$shown" && "$shown" != "-" ]]; then
      find_ns=$(awk -v ms="$shown" 'BEGIN { printf "%.0f", ms * 1e6 }')
    fi
  else
    "$drive" key "${keys[-1]}" >/dev/null || true
  fi
  if [[ -n "${2:-}" ]]; then
    wait "$probe_pid" || true
    find_ms=$(cut -d ' ' -f 1 "$data/ping-find")
  elif ! ${cold_reads:-false}; then
    idle_at=$(wait_idle "$typed")
    if [[ -n "$idle_at" ]]; then find_ns=$((idle_at - typed)); fi
  fi
  "$drive" key ctrl+a BackSpace Escape >/dev/null || true
  wait_idle "$(now)" >/dev/null
}

# Waits, for at most 40 s, until the program has made its forced re-read (every 30 s: the file read
# again, with memory of its own for it) and is idle again, so that none falls into the next 30 s.
await_forced_reread() {
  local last current
  last=$(process_ns "$program_pid")
  for ((poll = 0; poll < 400; poll++)); do
    pause 0.1
    current=$(process_ns "$program_pid")
    if ((current - last >= 30000000)); then
      wait_idle "$(now)" >/dev/null
      return 0
    fi
    last=$current
  done
  return 1
}

# Empties the page cache, which only root may: the next read of a file comes from the disk.
drop_page_cache() { sync && { echo 3 >/proc/sys/vm/drop_caches; } 2>/dev/null; }

# The rows of find in the log on FILE, which the program has open in $window: find_bench's queries,
# found only in the first line, once with its capitals (case counts) and once in small letters (case
# folded), each the fastest of $passes from the last key to idle beside grep -c or grep -ci of it on
# the same file; both once more with the window pinged; and the peak resident memory of it all
# against the resident memory before. All of it in the 30 s after a forced re-read: one falling
# into a search would restart it, and the re-read's memory isn't the search's.
# A log bigger than memory is read from the disk by grep and by the program alike: the page cache
# is emptied before each grep and each search (the earlier letters' searches, each replaced within
# 12 ms and each from the caret again, read some tens of MB of its end before the last key). Grep
# left to itself would leave the file's newest part cached, which a search from the caret reads
# first. Every search reads the whole file from the disk there, so each is taken once, without
# pinged passes; it outlasts the 30 s to the next forced re-read, which reads the file beside it
# and, ending before the count, has the search made again: the figure holds that, as users meet it.
# Usage: find_rows FILE
find_rows() {
  local first case_query fold_query grep_case grep_fold count_case count_fold best_case="" best_fold=""
  local longest=0 rss_kb peak_kb reset=true query started took cold_reads=false
  if ((copies > 1)); then
    cold_reads=true
    # Five minutes, ten times the disk's time for it, is plenty for a search.
    local patience=300
    if ! drop_page_cache; then
      echo "    (the page cache can't be emptied here: the program reads what grep left cached)"
      cold_reads=false
    fi
  fi
  first=$(head -n 1 "$1")
  case_query=${first:24:24} fold_query=${first:30:24}
  if ! keys_of "$case_query$fold_query" >/dev/null; then
    echo "  find: the first line's words hold a character these keys don't type"
    return
  fi
  if $cold_reads; then drop_page_cache; fi
  read -r grep_case count_case < <(time_grep -c "$case_query" "$1")
  if $cold_reads; then drop_page_cache; fi
  read -r grep_fold count_fold < <(time_grep -ci "$fold_query" "$1")
  await_forced_reread || true
  started=$(now)
  echo 5 >"/proc/$program_pid/clear_refs" 2>/dev/null || reset=false
  rss_kb=$("$drive" resident-memory "$program_pid")
  for ((pass = 0; pass < passes; pass++)); do
    for query in "$case_query" "$fold_query"; do
      find_pass "$query"
      [[ -n "$find_ns" ]] || continue
      if [[ "$query" == "$case_query" ]]; then
        if [[ -z "$best_case" ]] || ((find_ns < best_case)); then best_case=$find_ns; fi
      elif [[ -z "$best_fold" ]] || ((find_ns < best_fold)); then
        best_fold=$find_ns
      fi
    done
  done
  for query in "$case_query" "$fold_query"; do
    ((copies == 1)) || break
    find_pass "$query" "$window" \
      "$(awk -v a="${best_case:-0}" -v b="${best_fold:-0}" 'BEGIN { printf "%.1f", (a > b ? a : b) / 1e9 + 0.5 }')"
    if [[ -n "$find_ms" ]] && ((find_ms > longest)); then longest=$find_ms; fi
  done
  peak_kb=$("$drive" peak-memory "$program_pid")
  took=$(($(now) - started))

  # From the disk, the count is held to the disk's speed: what grep takes for the same reads.
  local where="the first line only" how="fastest of $passes" case_limit=1.5
  if ((copies > 1)); then where="each copy's first line" case_limit=1.3; fi
  local until="last key to idle"
  if $cold_reads; then how="cold, once" until="last key to the count shown"; fi
  echo "  find: '$case_query', then '$fold_query' ($where)"
  printf "  %-52s %8s s   %s times\n" "grep -c, wall ($how)" "$(seconds "$grep_case")" \
    "$count_case"
  if [[ -n "$best_case" ]]; then
    printf "  %-52s %8s s %s\n" "find, case counts: $until ($how)" \
      "$(seconds "$best_case")" "$(against "$best_case" "$grep_case" "grep -c" "$case_limit")"
  else
    printf "  %-52s %s\n" "find, case counts" "not idle again within $patience s"
  fi
  printf "  %-52s %8s s   %s times\n" "grep -ci, wall ($how)" "$(seconds "$grep_fold")" \
    "$count_fold"
  if [[ -n "$best_fold" ]]; then
    printf "  %-52s %8s s %s\n" "find, case folded: $until ($how)" \
      "$(seconds "$best_fold")" "$(against "$best_fold" "$grep_fold" "grep -ci" 3)"
  else
    printf "  %-52s %s\n" "find, case folded" "not idle again within $patience s"
  fi
  if ((copies == 1)); then
    printf "  %-52s %8s ms                 %s\n" "  event loop: longest wait during both searches" \
      "$longest" "$(verdict "$longest" 50 "<= 50 ms")"
  fi
  if [[ -n "$peak_kb" && -n "$rss_kb" ]]; then
    printf "  %-52s %8s MB                  %s\n" \
      "  peak resident memory meanwhile, over resident before" \
      "$(awk -v p="$peak_kb" -v r="$rss_kb" 'BEGIN { printf "%+.1f", (p - r) / 1024 }')" \
      "$(verdict $((peak_kb - rss_kb)) 16384 "<= + 16 MB")"
  fi
  if ! $reset; then echo "    (the peak could not be reset: it is the peak since the start)"; fi
  if ((took > 29000000000)); then
    echo "    (the searches took $(seconds "$took") s: a forced re-read may have fallen into them)"
  fi
}

# A query whose newest match stands 1,000 lines above the last line of FILE, as find_bench's does,
# but found as typed: the query without its last letter has its newest match at least 200 lines
# nearer the last line, so that the last key is what brings the line 1,000 above into view. Four
# letters at least, small ones (case folded), digits and spaces, from the line's words after its
# time and level. Prints the query and how many lines above the last its prefix is found, or
# nothing. Usage: near_query FILE
near_query() {
  tail -n 1001 "$1" | awk '
    { line[NR] = tolower($0) }
    END {
      target = line[1]
      for (size = 4; size <= 16; size++) {
        for (at = 31; at + size - 1 <= length(target); at++) {
          query = substr(target, at, size)
          if (query !~ /^[a-z0-9][a-z0-9 ]*[a-z0-9]$/) continue
          for (n = NR; n > 1; n--) if (index(line[n], query)) break
          if (n > 1) continue
          prefix = substr(query, 1, size - 1)
          for (n = NR; n > 1; n--) if (index(line[n], prefix)) break
          if (n >= 201) { print query; print NR - n; exit }
        }
      }
    }'
}

# The match 1,000 lines above the caret shown, as its user sees it, in the program's window on FILE
# ($window): the caret to the last line, Ctrl+F and the query but its last letter typed, then until
# the program is idle (that prefix's match is shown elsewhere and its count is complete), then the
# last key, from drive key-paints, which watches the text area (left of its scroll bar and above
# the horizontal one) with the X server's DAMAGE extension: the time from sending the key to the
# first paint after which the text area shows what it shows 2 s later, the match selected in view.
# The paint of the new query's marks on screen comes before it, at once; the match is looked for
# on a timer of 25 ms. $passes passes, each printed, the slowest held to 50 ms, with the window
# pinged meanwhile. In the 30 s after a forced re-read, which would restart a count that has not
# gone through the text. Usage: find_shown_rows FILE
find_shown_rows() {
  local found query prefix_above keys=() pass shown times=() slowest longest=0 ping_ms probe_pid
  mapfile -t found < <(near_query "$1")
  if ((${#found[@]} < 2)); then
    echo "  find: no query found as typed 1,000 lines above the last"
    return
  fi
  query=${found[0]} prefix_above=${found[1]}
  mapfile -t keys < <(keys_of "$query")
  await_forced_reread || true
  for ((pass = 0; pass < passes; pass++)); do
    "$drive" key ctrl+End >/dev/null || true
    wait_idle "$(now)" >/dev/null
    "$drive" key ctrl+f "${keys[@]:0:${#keys[@]}-1}" >/dev/null || true
    wait_idle "$(now)" >/dev/null
    "$drive" ping "$window" 2 >"$data/ping-find" &
    probe_pid=$!
    read -r shown _ < <("$drive" key-paints "$window" 0 0 770 460 2 "${keys[-1]}" || true)
    wait "$probe_pid" || true
    ping_ms=$(cut -d ' ' -f 1 "$data/ping-find")
    if [[ -n "$ping_ms" ]] && ((ping_ms > longest)); then longest=$ping_ms; fi
    times+=("${shown:--}")
    "$drive" key ctrl+a BackSpace Escape >/dev/null || true
    wait_idle "$(now)" >/dev/null
  done
  # The slowest pass, or "-" when one never showed the match.
  slowest=$(printf '%s\n' "${times[@]}" | awk '$1 == "-" { none = 1 } $1 > most { most = $1 }
    END { print (none ? "-" : most) }')
  echo "  find: '$query', newest match 1,000 lines above the caret; '${query%?}' $prefix_above above"
  if [[ "$slowest" == "-" ]]; then
    printf "  %-52s %s\n" "find, 1,000 lines above: last key to the match shown" \
      "not shown within 2 s (each pass: ${times[*]} ms)"
  else
    printf "  %-52s %8s ms  each %-18s %s\n" "find, 1,000 lines above: last key to the match shown" \
      "$slowest" "${times[*]}" "$(verdict "$slowest" 50 "<= 50 ms")"
  fi
  printf "  %-52s %8s ms                 %s\n" "  event loop: longest wait meanwhile" "$longest" \
    "$(verdict "$longest" 50 "<= 50 ms")"
}

echo
echo "== The whole program ($program under Xvfb)"
if [[ ! -x "$program" ]]; then
  echo "  skipped: $program is not built"
  exit 0
fi

# What every start costs whatever the file: start-up, the window, the first poll tick.
empty="$data/empty.log"
: >"$empty"
start_program "$empty"
if [[ -n "$shown" ]]; then
  idle_since=$(wait_idle "$shown")
  if [[ -n "$idle_since" ]]; then
    printf "  %-52s %8s s\n" "first view of an empty file" "$(seconds $((idle_since - start)))"
  fi
fi
stop_program
rm -f "$empty"

# A small log followed while a line is appended every 200 ms: what each append costs the program,
# all threads, ended ones too.
if $ascii_logs; then
  small="$data/small.log"
  head -n 100 "$data/log-${sizes[0]}.txt" >"$small"
  start_program "$small"
  if [[ -n "$shown" ]]; then
    wait_idle "$shown" >/dev/null
    before=$(process_ns "$program_pid")
    append_lines "$small" 50 0.2
    after=$(process_ns "$program_pid")
    per_append=$(((after - before) / 50))
    printf "  %-52s %8s s                  %s\n" "100-line log, a line every 200 ms: CPU per append" \
      "$(seconds "$per_append")" "$(verdict "$per_append" 2000000 "<= 2 ms")"
    share=$(awk -v d=$((after - before)) 'BEGIN { printf "%.2f", d / 1e9 / 10 * 100 }')
    printf "  %-52s %8s %%                  %s\n" "  the same, share of a core" "$share" \
      "$(verdict "$share" 1 "<= 1 % of a core")"
  fi
  stop_program
  rm -f "$small"
fi

for lines in "${sizes[@]}"; do
  $ascii_logs || break
  copy="$data/follow-program.log"
  : >"$copy"
  for ((copy_number = 0; copy_number < copies; copy_number++)); do
    cat "$data/log-$lines.txt" >>"$copy"
  done
  file_bytes=$(stat -c %s "$copy")
  echo
  echo "  -- $((lines * copies)) lines, $(awk -v b="$file_bytes" 'BEGIN { printf "%.1f", b / 1048576 }') MB"
  wc_ns=$(time_wc "$copy")
  cat_ns=$(cpu_of_cat "$copy")
  glogg_ns="" glogg_peak_kb=""
  rm -f "$data/glogg-peak-kb"
  if ((copies == 1)); then glogg_ns=$(glogg_first_view "$copy"); fi
  if [[ -s "$data/glogg-peak-kb" ]]; then glogg_peak_kb=$(cat "$data/glogg-peak-kb"); fi
  # The 2.5 GB log is held to half of glogg's first view, the others to 0.7.
  view_factor=0.7
  if ((lines == 16500000)); then view_factor=0.5; fi
  printf "  %-52s %8s s\n" "wc -l, wall (fastest of $passes)" "$(seconds "$wc_ns")"
  printf "  %-52s %8s s\n" "cat FILE > /dev/null, CPU (least of $passes)" "$(seconds "$cat_ns")"

  start_program "$copy"
  if [[ -z "$shown" ]]; then
    echo "  first view: the caption did not show the file within $patience s"
    stop_program
    continue
  fi
  idle_since=$(wait_idle "$shown")
  if [[ -z "$idle_since" ]]; then
    echo "  first view: caption set, but still working $patience s later"
    stop_program
    continue
  fi
  # The caption with the read time is written once the text is in, the newest line at the top
  # right after; the display lines of a big log are counted behind it until the program is idle.
  caption_ns=$((shown - start))
  caption_target=""
  if ((copies > 1)); then
    caption_target=$(verdict "$caption_ns" "$(awk -v w="$wc_ns" 'BEGIN { printf "%.0f", 1.5 * w }')" \
      "<= 1.5 x wc -l")
  elif ((lines == 16500000)) && [[ -n "$glogg_ns" ]]; then
    caption_target=$(verdict "$caption_ns" "$(awk -v g="$glogg_ns" 'BEGIN { printf "%.0f", 0.3 * g }')" \
      "<= 0.3 x glogg = $(awk -v g="$glogg_ns" 'BEGIN { printf "%.3f", 0.3 * g / 1e9 }') s")
  fi
  printf "  %-52s %8s s %7s x wc -l   %s\n" "first view, start to the caption with the read time" \
    "$(seconds "$caption_ns")" "$(ratio "$caption_ns" "$wc_ns")" "$caption_target"
  first_view_ns=$((idle_since - start - 200000000))
  target=""
  if [[ -n "$glogg_ns" ]]; then
    target=$(verdict "$first_view_ns" "$(awk -v g="$glogg_ns" -v f="$view_factor" 'BEGIN { printf "%.0f", f * g }')" \
      "<= $view_factor x glogg = $(awk -v g="$glogg_ns" -v f="$view_factor" 'BEGIN { printf "%.3f", f * g / 1e9 }') s")
  fi
  printf "  %-52s %8s s %7s x wc -l   %s\n" "first view, start to caption and idle, less 200 ms" \
    "$(seconds "$first_view_ns")" "$(ratio "$first_view_ns" "$wc_ns")" "$target"
  printf "  %-52s %8s s\n" "  CPU time used until then" "$(seconds "$(process_ns "$program_pid")")"
  if [[ -n "$glogg_ns" ]]; then
    printf "  %-52s %8s s\n" "  glogg: open, index, first screen and idle" "$(seconds "$glogg_ns")"
  elif ((copies > 1)); then
    echo "  glogg: not started on a log bigger than memory"
  else
    echo "  glogg is not installed: no comparison with another viewer"
  fi

  # Idle: measured right after a read, so no forced reload (every 30 s) falls into it.
  before=$(all_threads_ns "$program_pid")
  sleep 10
  after=$(all_threads_ns "$program_pid")
  idle=$(awk -v d=$((after - before)) 'BEGIN { printf "%.3f", d / 1e9 / 10 * 100 }')
  printf "  %-52s %8s %%                  %s\n" "idle CPU over 10 s, file unchanged" "$idle" \
    "$(verdict "$idle" 0.2 "<= 0.2 % of a core")"

  appended=$(append_reload_median "$(head -c 1100 "$data/log-$lines.txt" | head -n 7)")
  # The same read as a forced reload of an unchanged file, without waiting 30 s for each.
  touch_copy() { touch "$copy"; }
  unchanged=()
  for ((pass = 0; pass < passes; pass++)); do
    cpu=$(reload_cpu touch_copy)
    if [[ -n "$cpu" ]]; then unchanged+=("$cpu"); fi
  done
  limit=$((2 * cat_ns))
  if [[ -n "$appended" ]]; then
    printf "  %-52s %8s s %7s x cat    %s\n" "CPU per reload after a 1 KB append (median of $appends)" \
      "$(seconds "$appended")" "$(ratio "$appended" "$cat_ns")" \
      "$(verdict "$appended" "$limit" "<= 2 x cat")"
  fi
  if ((${#unchanged[@]} > 0)); then
    m=$(median_of "${unchanged[@]}")
    printf "  %-52s %8s s %7s x cat    %s\n" "CPU per reload of the unchanged file (median of $passes)" \
      "$(seconds "$m")" "$(ratio "$m" "$cat_ns")" "$(verdict "$m" "$limit" "<= 2 x cat")"
  fi
  # Paging anywhere: to either end, a page on, and a jump to a place with the scroll bar (a middle
  # click in its trough puts the view there).
  window=$("$drive" window "$program_pid" 5 ' -> ')
  "$drive" activate "$window" >/dev/null 2>&1 || true
  wait_idle "$(now)" >/dev/null
  eval "$("$drive" size "$window")"
  bar_at() { "$drive" click "$window" $((WIDTH - 8)) "$1" 2; }
  steps_row "Ctrl+Home, Ctrl+End" 6 "press ctrl+Home" "press ctrl+End"
  press ctrl+Home
  steps_row "PageDown from the top" 6 "press Page_Down"
  steps_row "scroll bar to the middle, a quarter, three quarters" 6 \
    "bar_at $((HEIGHT / 2 - 20))" "bar_at $((HEIGHT / 4))" "bar_at $((HEIGHT * 3 / 4 - 40))"
  stored_memory_row "$file_bytes" "$glogg_peak_kb"
  rss_kb=$("$drive" resident-memory "$program_pid")
  printf "  %-52s %8s MB\n" "  resident now" "$(awk -v k="$rss_kb" 'BEGIN { printf "%.1f", k / 1024 }')"

  # Following: a 60-byte line every 100 ms for 20 s, with the program's CPU; then 20 s more with
  # the window pinged every 50 ms (answering costs CPU of its own, which no window manager asks for
  # that often), and then quiet for 32 s, across the forced re-read.
  before=$(process_ns "$program_pid")
  append_lines "$copy" 200 0.1
  after=$(process_ns "$program_pid")
  followed_ns=$((after - before))
  "$drive" ping "$window" 20 >"$data/ping-appends" &
  probe_pid=$!
  append_lines "$copy" 200 0.1
  wait "$probe_pid" || true
  share=$(awk -v d="$followed_ns" 'BEGIN { printf "%.1f", d / 1e9 / 20 * 100 }')
  printf "  %-52s %8s %%                  %s\n" "a 60-byte line every 100 ms for 20 s: CPU" "$share" \
    "$(verdict "$share" 3 "<= 3 % of a core")"
  longest=$(cut -d ' ' -f 1 "$data/ping-appends")
  if [[ -n "$longest" ]]; then
    printf "  %-52s %8s ms                 %s\n" "  event loop: longest wait meanwhile" "$longest" \
      "$(verdict "$longest" 50 "<= 50 ms")"
  fi
  event_loop_row "event loop: longest wait over 32 s, a forced re-read" 32
  stop_program
  if ((copies == 1)); then
    glogg_followed_ns=$(glogg_follow_ns "$copy")
    if [[ -n "$glogg_followed_ns" ]]; then
      printf "  %-52s %8s %%   %s\n" "  glogg: the same appends, CPU" \
        "$(awk -v d="$glogg_followed_ns" 'BEGIN { printf "%.1f", d / 1e9 / 20 * 100 }')" \
        "$(against "$followed_ns" "$glogg_followed_ns" glogg 0.25)"
    fi
  fi
  first_read_event_loop_row "$copy" "$(awk -v n="$first_view_ns" 'BEGIN { printf "%.1f", n / 1e9 + 2 }')"
  if ((copies == 1 && lines == 16500000)); then accessibility_first_key_row "$copy"; fi
  # The same log growing at 20 MB/s for 20 s, as a busy service writes: every tick brings MBs, read
  # as appends.
  if ((copies == 1)); then
    start_program "$copy"
    if [[ -n "$shown" ]]; then
      wait_idle "$shown" >/dev/null
      before=$(process_ns "$program_pid")
      build-bench/bench/grow_log "$copy" 20000000 20 >/dev/null
      after=$(process_ns "$program_pid")
      share=$(awk -v d=$((after - before)) 'BEGIN { printf "%.1f", d / 1e9 / 20 * 100 }')
      printf "  %-52s %8s %%                  %s\n" "growing at 20 MB/s for 20 s: CPU" "$share" \
        "$(verdict "$share" 10 "<= 10 % of a core")"
    fi
    stop_program
  fi
  # Find, in a program of its own on the log itself, which nothing was appended to: the first
  # line's words are in that line only. Bigger than memory, on the followed log of twelve copies:
  # the words are in each copy's first line and in the first line appended above.
  if ((lines == 16500000)); then
    find_log="$data/log-$lines.txt"
    if ((copies > 1)); then find_log=$copy; fi
    start_program "$find_log"
    if [[ -n "$shown" ]]; then
      wait_idle "$shown" >/dev/null
      window=$("$drive" window "$program_pid" 5 ' -> ')
      "$drive" activate "$window" >/dev/null 2>&1 || true
      wait_idle "$(now)" >/dev/null
      find_rows "$find_log"
      if ((copies == 1)); then find_shown_rows "$find_log"; fi
    fi
    stop_program
  fi
  rm -f "$copy"
done

# A log growing fast from empty, followed all the while.
growing="$data/growing.log"
if $ascii_logs; then
  echo
  : >"$growing"
  start_program "$growing"
fi
if $ascii_logs && [[ -n "$shown" ]]; then
  wait_idle "$shown" >/dev/null
  before=$(process_ns "$program_pid")
  build-bench/bench/grow_log "$growing" 20000000 20 >/dev/null
  after=$(process_ns "$program_pid")
  grown_mb=$(awk -v b="$(stat -c %s "$growing")" 'BEGIN { printf "%.0f", b / 1048576 }')
  share=$(awk -v d=$((after - before)) 'BEGIN { printf "%.1f", d / 1e9 / 20 * 100 }')
  printf "  %-52s %8s %%                  %s\n" "log growing at 20 MB/s for 20 s: CPU ($grown_mb MB)" \
    "$share" "$(verdict "$share" 30 "<= 30 % of a core")"
fi
if $ascii_logs; then stop_program; fi
rm -f "$growing"

# Many short lines: the index and the totals, not the bytes, are what a viewer holds of them.
if $short_logs; then
  file="$data/two-digit-100000000.txt"
  echo
  echo "== 100,000,000 two-digit lines, $(awk -v b="$(stat -c %s "$file")" 'BEGIN { printf "%.1f", b / 1048576 }') MB: the whole program beside glogg"
  cat "$file" >/dev/null
  rm -f "$data/glogg-peak-kb"
  glogg_ns=$(glogg_first_view "$file")
  glogg_peak_kb=""
  if [[ -s "$data/glogg-peak-kb" ]]; then glogg_peak_kb=$(cat "$data/glogg-peak-kb"); fi
  program_first_view "$file" "first view, start to caption and idle, less 200 ms"
  if [[ -n "$first_view_ns" ]]; then
    printf "  %-52s %8s s %s\n" "first view, start to caption and idle, less 200 ms" \
      "$(seconds "$first_view_ns")" "$(against "$first_view_ns" "$glogg_ns" glogg 0.7)"
    printf "  %-52s %8s s\n" "  glogg: open, index, first screen and idle" "$(seconds_or_dash "$glogg_ns")"
    stored_memory_row "$(stat -c %s "$file")" "$glogg_peak_kb" glogg
  fi
  stop_program
fi


if $script_logs; then
  # ---------------------------------------------------------------------------------------------
  # Logs in other scripts, each beside the ASCII log of the same size in the same run.

  # Lines of FILE, ending with its tenth, about 1 KB of them: what a service of that script adds.
  kilobyte_of_lines() {
    head -n 10 "$1" | tac |
      LC_ALL=C awk '{ n += length($0) + 1; if (n > 1100 && NR > 1) exit; print }' | tac
  }

  echo
  echo "== Scripts, 30 MB each: the whole program beside the ASCII log and glogg"
  declare -A view_ns=() caption_view_ns=() glogg_view_ns=() reload_ns=()
  for name in "${script_names[@]}"; do
    copy="$data/follow-program.log"
    cp "$data/script-$name.txt" "$copy"
    echo
    echo "  -- ${script_titles[$name]}: ${script_lines[$name]} lines," \
      "$(awk -v b="$(stat -c %s "$copy")" 'BEGIN { printf "%.1f", b / 1048576 }') MB"
    # The fastest of three starts, of both programs: these take a second or less, where the
    # machine's other work moves a single figure by half.
    glogg_view_ns[$name]=""
    for _ in 1 2 3; do
      other=$(glogg_first_view "$copy")
      if [[ -n "$other" ]] && [[ -z "${glogg_view_ns[$name]}" || $other -lt ${glogg_view_ns[$name]} ]]; then
        glogg_view_ns[$name]=$other
      fi
    done
    best="" best_caption=""
    for attempt in 1 2 3; do
      program_first_view "$copy" "first view, start to caption and idle, less 200 ms"
      if [[ -z "$first_view_ns" ]]; then break; fi
      if [[ -z "$best" ]] || ((first_view_ns < best)); then best=$first_view_ns; fi
      if [[ -z "$best_caption" ]] || ((caption_ns < best_caption)); then best_caption=$caption_ns; fi
      # A slow one is not started again; the last start is kept for the reloads.
      if ((attempt == 3 || first_view_ns > 10000000000)); then break; fi
      stop_program
    done
    first_view_ns=$best
    view_ns[$name]=$first_view_ns
    caption_view_ns[$name]=$best_caption
    reload_ns[$name]=""
    # The scripts are held to the ASCII log and glogg, the log with every tenth line Arabic to
    # the ASCII log only; the ASCII log itself and the one with emoji are only shown.
    ascii_view=${view_ns[ascii]} ascii_caption=${caption_view_ns[ascii]} ascii_reload=${reload_ns[ascii]:-}
    if [[ "$name" == ascii ]]; then ascii_view="" ascii_caption="" ascii_reload=""; fi
    view_limit="" glogg_limit="" reload_limit=""
    case "$name" in
      arabic | hebrew | devanagari | chinese) view_limit=1.5 glogg_limit=1.5 reload_limit=1.5 ;;
      arabic-tenth) view_limit=1.2 reload_limit=1.5 ;;
    esac
    if [[ -n "$first_view_ns" ]]; then
      # The first view is the caption with the read time, the newest line at the top; the display
      # lines are counted behind it until the program is idle.
      printf "  %-52s %8s s %s\n" "first view, to the caption with the read time, fastest of 3" \
        "$(seconds "$best_caption")" "$(against "$best_caption" "$ascii_caption" ASCII "$view_limit")"
      printf "  %-52s %8s s %s\n" "  to caption and idle, less 200 ms, fastest of 3" \
        "$(seconds "$first_view_ns")" "$(against "$first_view_ns" "$ascii_view" ASCII)"
      printf "  %-52s %8s s %s\n" "  glogg: open to first screen and idle, fastest of 3" \
        "$(seconds_or_dash "${glogg_view_ns[$name]}")" \
        "$(against "$first_view_ns" "${glogg_view_ns[$name]}" glogg "$glogg_limit")"

      reload_ns[$name]=$(append_reload_median "$(kilobyte_of_lines "$copy")")
      if [[ -n "${reload_ns[$name]}" ]]; then
        printf "  %-52s %8s s %s\n" "CPU per reload after a 1 KB append (median of 5)" \
          "$(seconds "${reload_ns[$name]}")" \
          "$(against "${reload_ns[$name]}" "$ascii_reload" ASCII "$reload_limit")"
      else
        printf "  %-52s %s\n" "CPU per reload after a 1 KB append" "not idle again within $patience s"
      fi
      peak_memory_row "$(stat -c %s "$copy")"
    fi
    stop_program
    rm -f "$copy"
  done

  echo
  echo "  -- in short (s, and against the ASCII log and glogg)"
  row="  %-26s %10s %9s %9s %9s %12s %9s\n"
  # shellcheck disable=SC2059  # the row's format, kept in one place
  printf "$row" "log" "first view" "x ASCII" "to idle" "x glogg" "reload CPU" "x ASCII"
  for name in "${script_names[@]}"; do
    c=${caption_view_ns[$name]} v=${view_ns[$name]} r=${reload_ns[$name]}
    # shellcheck disable=SC2059
    printf "$row" "${script_titles[$name]}" "$(seconds_or_dash "$c")" \
      "$(ratio_or_dash "$c" "${caption_view_ns[ascii]}")" "$(seconds_or_dash "$v")" \
      "$(ratio_or_dash "$v" "${glogg_view_ns[$name]}")" \
      "$(seconds_or_dash "$r")" "$(ratio_or_dash "$r" "${reload_ns[ascii]}")"
  done

  echo
  echo "== A big Chinese log beside its ASCII twin, 1,000,000 lines each"
  declare -A twin_ns=() twin_idle_ns=()
  for log in log-1000000 chinese-1000000; do
    file="$data/$log.txt"
    cat "$file" >/dev/null  # both from the page cache
    title="$log: $(awk -v b="$(stat -c %s "$file")" 'BEGIN { printf "%.1f", b / 1048576 }') MB,"
    title+=" first view"
    program_first_view "$file" "$title"
    twin_ns[$log]=$caption_ns
    twin_idle_ns[$log]=$first_view_ns
    twin_against="" idle_against=""
    if [[ $log == chinese-1000000 ]]; then
      twin_against=$(against "$caption_ns" "${twin_ns[log-1000000]}" ASCII 1.5)
      idle_against=$(against "$first_view_ns" "${twin_idle_ns[log-1000000]}" ASCII)
    fi
    if [[ -n "$first_view_ns" ]]; then
      printf "  %-52s %8s s %s\n" "$title (the caption with the read time)" \
        "$(seconds "$caption_ns")" "$twin_against"
      printf "  %-52s %8s s %s\n" "  to caption and idle, less 200 ms" "$(seconds "$first_view_ns")" \
        "$idle_against"
      peak_memory_row "$(stat -c %s "$file")"
    fi
    stop_program
  done
fi

if $huge_logs; then
  echo
  echo "== Huge lines: the whole program on one line, and CPU per key or click"
  declare -A huge_ns=()
  for log in "${huge_lines[@]}"; do
    file="$data/$log.txt"
    cat "$file" >/dev/null
    echo
    echo "  -- $log: one line of" \
      "$(awk -v b="$(stat -c %s "$file")" 'BEGIN { printf "%.1f", b / 1048576 }') MB"
    program_first_view "$file" "first view, start to caption and idle, less 200 ms"
    huge_ns[$log]=$first_view_ns
    if [[ -n "$first_view_ns" ]]; then
      twin_against=""
      if [[ $log == line-arabic-20MB ]]; then
        twin_against=$(against "$first_view_ns" "${huge_ns[line-ascii-20MB]:-}" twin 2)
      fi
      printf "  %-52s %8s s %s\n" "first view, start to caption and idle, less 200 ms" \
        "$(seconds "$first_view_ns")" "$twin_against"
      window=$("$drive" window "$program_pid" 5 ' -> ')
      "$drive" activate "$window" >/dev/null 2>&1 || true
      wait_idle "$(now)" >/dev/null
      # At the line's end, where the first view leaves it; then in its middle, where a middle
      # click in the scroll bar's trough takes the view.
      eval "$("$drive" size "$window")"
      for where in "at the end" "in the middle"; do
        if [[ "$where" == "in the middle" ]]; then
          cpu=$(reload_cpu "$drive" click "$window" $((WIDTH - 8)) $((HEIGHT / 2 - 20)) 2)
          printf "  %-52s %8s s\n" "jump to the middle (middle click in the scroll bar)" \
            "$(seconds_or_dash "$cpu")"
        fi
        steps_row "$where: click in the text" 3 \
          "click_at 300 150" "click_at 450 250" "click_at 200 350"
        steps_row "$where: PageUp" 6 "press Page_Up"
        steps_row "$where: PageDown" 6 "press Page_Down"
        steps_row "$where: Up, Down" 6 "press Up" "press Down"
        steps_row "$where: Left, Right" 6 "press Left" "press Right"
      done
      peak_memory_row "$(stat -c %s "$file")"
    fi
    stop_program
  done
fi

kill "$session_pid" 2>/dev/null || true
wait "$session_pid" 2>/dev/null || true
session_pid=""

if $ascii_logs; then
  echo
  echo "== The text view's parts on 100,000 lines (Google Benchmark)"
  build-bench/bench/log_view_bench 2>/dev/null
fi
