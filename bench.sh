#!/usr/bin/env bash
# How the program copes with a big, growing log. Installs what is missing, builds the benchmarks,
# makes a log of 1,000,000 lines (about 151 MB, the same bytes every time; kept between runs in
# ${TMPDIR:-/tmp}/zeilwacht-bench) and prints every figure beside `wc -l` on the same file,
# measured in the same run. Usage: ./bench.sh [LINES]
set -euo pipefail
cd "$(dirname "$0")"

lines="${1:-1000000}"
data="${TMPDIR:-/tmp}/zeilwacht-bench"
log="$data/log-$lines.txt"

scripts/install-deps.sh --bench
cmake --preset bench >/dev/null
cmake --build --preset bench -j "$(nproc)" --target make_log follow_bench log_view_bench
cmake --build --preset bench -j "$(nproc)" --target zeilwacht ||
  echo "(the program does not build yet; its figures are skipped)"

mkdir -p "$data"
if [[ ! -s "$log" || build-bench/bench/make_log -nt "$log" ]]; then
  build-bench/bench/make_log "$log" "$lines"
fi

now() { date +%s%N; }
seconds() { awk -v ns="$1" 'BEGIN { printf "%.3f", ns / 1e9 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

# Fastest of three `wc -l` runs on FILE, in nanoseconds.
time_wc() {
  local best=0 start elapsed
  for _ in 1 2 3; do
    start=$(now)
    wc -l "$1" >/dev/null
    elapsed=$(($(now) - start))
    if ((best == 0 || elapsed < best)); then best=$elapsed; fi
  done
  echo "$best"
}

echo
echo "== Text view and snapshot, in one process (Qt offscreen)"
follow_report=$(build-bench/bench/follow_bench "$log" "$data" 2>/dev/null)
echo "$follow_report"
# The reload snapshot's time, for the whole program's figure per reload below.
reload_snapshot=$(awk '/into the storage of the one before/ {
  if (match($0, /[0-9]+\.[0-9]+ s/)) print substr($0, RSTART, RLENGTH - 2) }' <<<"$follow_report")

# ---------------------------------------------------------------------------------------------
# The whole program: started on a copy of the log under Xvfb; the caption and /proc tell when it
# has shown the file and gone idle.
program=build-bench/zeilwacht
echo
echo "== The whole program ($program under Xvfb)"
if [[ ! -x "$program" ]]; then
  echo "  skipped: $program is not built yet"
else
  xvfb_pid=""
  program_pid=""
  cleanup() {
    if [[ -n "$program_pid" ]]; then kill "$program_pid" 2>/dev/null || true; fi
    if [[ -n "$xvfb_pid" ]]; then kill "$xvfb_pid" 2>/dev/null || true; fi
    rm -f "$data/follow-program.log" "$data/empty.log"
  }
  trap cleanup EXIT

  display=90
  while [[ -e "/tmp/.X$display-lock" || -e "/tmp/.X11-unix/X$display" ]]; do display=$((display + 1)); done
  # -noreset: a server that resets when its last client leaves refuses the next one meanwhile.
  Xvfb ":$display" -screen 0 1280x1024x24 -nolisten tcp -noreset >/dev/null 2>&1 &
  xvfb_pid=$!
  export DISPLAY=":$display"
  for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.05; done

  copy="$data/follow-program.log"
  cp "$log" "$copy"
  file_bytes=$(stat -c %s "$copy")
  ticks_per_second=$(getconf CLK_TCK)
  cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
  # CPU time of PID's main thread, the GUI thread, in ns.
  gui_thread_ns() { awk '{ print $1 }' "/proc/$1/task/$1/schedstat"; }
  # CPU time of all of PID's threads together, in ns.
  all_threads_ns() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ sum += $1 } END { print sum }'; }
  # Waits until process PID (the program by default) has used no CPU time for 500 ms; prints when
  # it last did (ns), or nothing when it kept working for two minutes. Usage: wait_idle SINCE [PID]
  wait_idle() {
    local pid=${2:-$program_pid} last_ticks ticks last_change deadline
    last_ticks=$(cpu_ticks "$pid")
    last_change=$1
    deadline=$(($(now) + 120 * 1000000000))
    while (($(now) - last_change < 500000000)); do
      if (($(now) > deadline)); then return; fi
      sleep 0.01
      ticks=$(cpu_ticks "$pid")
      if ((ticks != last_ticks)); then last_ticks=$ticks; last_change=$(now); fi
    done
    echo "$last_change"
  }

  # The caption shows the read time once FILE is shown: "... -> FILE HH:MM:SS".
  caption_shows_read() {
    local name
    name=$(xdotool search --pid "$program_pid" --name ' -> ' getwindowname 2>/dev/null |
      head -n 1) || true
    [[ "$name" == *" -> $1 "[0-9]* ]]
  }

  # Starts the program on FILE; sets start (ns), program_pid, and shown (ns; empty when the
  # caption did not show the file within two minutes).
  start_program() {
    start=$(now)
    "$program" "$1" >/dev/null 2>&1 &
    program_pid=$!
    shown=""
    local deadline=$((start + 120 * 1000000000))
    while (($(now) < deadline)); do
      if caption_shows_read "$1"; then shown=$(now); return; fi
      sleep 0.002
    done
  }

  stop_program() {
    kill "$program_pid" 2>/dev/null || true
    wait "$program_pid" 2>/dev/null || true
    program_pid=""
  }

  # What every start costs whatever the file: start-up, the window, the first poll tick.
  empty="$data/empty.log"
  : >"$empty"
  start_program "$empty"
  if [[ -n "$shown" ]]; then
    idle_since=$(wait_idle "$shown")
    if [[ -n "$idle_since" ]]; then
      printf "  %-46s %8s s\n" "first view of an empty file" "$(seconds $((idle_since - start)))"
    fi
  fi
  stop_program
  rm -f "$empty"

  wc_ns=$(time_wc "$copy")
  start_program "$copy"

  idle_since=""
  if [[ -z "$shown" ]]; then
    echo "  first view: the caption did not show the file within 120 s"
  else
    # Idle: no CPU time charged for 500 ms; the last charge is when the work ended.
    idle_since=$(wait_idle "$shown")
    if [[ -z "$idle_since" ]]; then
      printf "  first view: caption set after %s s, but still working 120 s later\n" \
        "$(seconds $((shown - start)))"
    fi
  fi
  if [[ -n "$idle_since" ]]; then
    last_ticks=$(cpu_ticks "$program_pid")
    first_view_ns=$((idle_since - start))
    printf "  %-46s %8s s\n" "wc -l (fastest of 3)" "$(seconds "$wc_ns")"
    printf "  %-46s %8s s %7s x wc -l\n" \
      "first view: start to caption set and idle" "$(seconds "$first_view_ns")" \
      "$(ratio "$first_view_ns" "$wc_ns")"
    printf "  %-46s %8s s\n" "  less the 200 ms wait for the first poll tick" \
      "$(seconds $((first_view_ns - 200000000)))"
    printf "  %-46s %8s s\n" "  CPU time used until then" \
      "$(awk -v t="$last_ticks" -v hz="$ticks_per_second" 'BEGIN { printf "%.2f", t / hz }')"

    before=$(all_threads_ns "$program_pid")
    sleep 10
    after=$(all_threads_ns "$program_pid")
    idle=$(awk -v d=$((after - before)) 'BEGIN { printf "%.3f", d / 1e9 / 10 * 100 }')
    printf "  %-46s %8s %%                  %s\n" "idle CPU over 10 s, file unchanged" "$idle" \
      "$(awk -v i="$idle" 'BEGIN { print (i <= 0.2 ? "ok   " : "MISS ") "<= 0.2 % of a core" }')"

    # Following: 1 KB of lines appended five times; each reload's CPU time, on the GUI thread and
    # on all threads together.
    chunk=$(head -c 1100 "$log" | head -n 7)
    gui_reloads=()
    all_reloads=()
    for _ in 1 2 3 4 5; do
      gui_before=$(gui_thread_ns "$program_pid")
      all_before=$(all_threads_ns "$program_pid")
      printf '%s\n' "$chunk" >>"$copy"
      sleep 0.3  # the next poll tick comes within 200 ms
      if [[ -z "$(wait_idle "$(now)")" ]]; then
        echo "  (a reload after an append did not end within 120 s)"
        break
      fi
      gui_reloads+=($(($(gui_thread_ns "$program_pid") - gui_before)))
      all_reloads+=($(($(all_threads_ns "$program_pid") - all_before)))
    done
    if ((${#gui_reloads[@]} > 0)); then
      median_of() { printf '%s\n' "$@" | sort -n | sed -n "$((($# + 1) / 2))p"; }
      gui_median=$(median_of "${gui_reloads[@]}")
      all_median=$(median_of "${all_reloads[@]}")
      verdict=""
      if [[ -n "$reload_snapshot" ]]; then
        verdict=$(awk -v t="$gui_median" -v s="$reload_snapshot" 'BEGIN {
          printf "%s<= snapshot + 30 ms = %.3f s", (t / 1e9 <= s + 0.030 ? "ok   " : "MISS "), s + 0.030 }')
      fi
      printf "  %-46s %8s s %7s x wc -l   %s\n" \
        "GUI-thread CPU per reload after a 1 KB append" "$(seconds "$gui_median")" \
        "$(ratio "$gui_median" "$wc_ns")" "$verdict"
      printf "  %-46s %8s s %7s x wc -l   (median of %d)\n" "  all threads together" \
        "$(seconds "$all_median")" "$(ratio "$all_median" "$wc_ns")" "${#gui_reloads[@]}"
    fi
  fi
  if [[ -n "$program_pid" && -e "/proc/$program_pid/status" ]]; then
    peak_kb=$(awk '/^VmHWM:/ { print $2 }' "/proc/$program_pid/status")
    limit_mb=$(awk -v b="$file_bytes" 'BEGIN { printf "%.1f", 3 * b / 1048576 + 80 }')
    printf "  %-46s %8s MB                  %s\n" "peak resident memory while following" \
      "$(awk -v k="$peak_kb" 'BEGIN { printf "%.1f", k / 1024 }')" \
      "$(awk -v k="$peak_kb" -v l="$limit_mb" 'BEGIN { print (k / 1024 <= l ? "ok   " : "MISS ") "<= 3 x file + 80 MB = " l " MB" }')"
  fi
  stop_program

  # Another Qt log viewer on the same file, where it is installed: from its start until its window
  # is up and it has gone idle (it has indexed the file and painted its first screen).
  if command -v glogg >/dev/null; then
    other_start=$(now)
    glogg "$copy" >/dev/null 2>&1 &
    other_pid=$!
    other_shown=""
    other_deadline=$((other_start + 120 * 1000000000))
    while (($(now) < other_deadline)); do
      if xdotool search --pid "$other_pid" --onlyvisible --name . >/dev/null 2>&1; then
        other_shown=$(now)
        break
      fi
      sleep 0.002
    done
    other_idle=""
    if [[ -n "$other_shown" ]]; then other_idle=$(wait_idle "$other_shown" "$other_pid"); fi
    if [[ -n "$other_idle" ]]; then
      printf "  %-46s %8s s %7s x wc -l\n" "glogg: open, index, first screen and idle" \
        "$(seconds $((other_idle - other_start)))" "$(ratio $((other_idle - other_start)) "$wc_ns")"
    else
      echo "  glogg: did not show the file and go idle within 120 s"
    fi
    kill "$other_pid" 2>/dev/null || true
    wait "$other_pid" 2>/dev/null || true
  else
    echo "  glogg is not installed: no comparison with another viewer (apt-get install glogg)"
  fi

  kill "$xvfb_pid" 2>/dev/null || true
  wait "$xvfb_pid" 2>/dev/null || true
  xvfb_pid=""
fi

echo
echo "== The text view's parts on 100,000 lines (Google Benchmark)"
build-bench/bench/log_view_bench 2>/dev/null
