#!/usr/bin/env python3
"""Torn-read trial: a writer rewrites the followed log in place while the program reads it, and puts
the last-write time back, so that size and last-write time are what the reload saw.

Each try shortens the log by its last line (a reload that reads the whole file), waits until the
program's read of the file is under way and past a place drawn at random (its descriptor's
position inside the file), rewrites the
whole log in place with the next generation of lines, and puts back the last-write time the
reload saw. Then it waits for a few ticks and copies what the window shows. Every line carries its
generation and a checksum: a line whose checksum fails is torn, and one of an older generation
than the file's is stale. Both must be none.

Usage: torn_read_trial.py PROGRAM LOG_BYTES TRIES  (DISPLAY must name a running X server)
"""

import os
import random
import subprocess
import sys
import tempfile
import time
import zlib

LINE_PAYLOAD = 40


def line(generation, number):
    body = f"g={generation:06d} n={number:08d} " + chr(ord("a") + (generation + number) % 26) * LINE_PAYLOAD
    return f"{body} c={zlib.crc32(body.encode()):08x}\n"


def log_of(generation, lines):
    return "".join(line(generation, number) for number in range(lines)).encode()


def check(shown, generation):
    """Lines, torn and stale lines of what the window showed."""
    torn = stale = 0
    shown_lines = shown.splitlines()
    for text in shown_lines:
        body, _, checksum = text.rpartition(" c=")
        if not body or checksum != f"{zlib.crc32(body.encode()):08x}":
            torn += 1
        elif not body.startswith(f"g={generation:06d} "):
            stale += 1
    return len(shown_lines), torn, stale


def reading_position(pid, path, size):
    """Where the program's read of `path` stands, if a descriptor of it is part way through its
    `size` bytes (a descriptor the program keeps of a big log stands at the end of its last read)."""
    fds = f"/proc/{pid}/fd"
    try:
        entries = os.listdir(fds)
    except OSError:
        return None
    for entry in entries:
        try:
            if os.readlink(f"{fds}/{entry}") != path:
                continue
            with open(f"/proc/{pid}/fdinfo/{entry}") as info:
                position = int(info.readline().split()[1])
        except (OSError, ValueError, IndexError):
            continue
        if 0 < position < size:
            return position
    return None


def copy_all(window):
    subprocess.run(["xdotool", "windowfocus", "--sync", window], check=False)
    subprocess.run(["xdotool", "mousemove", "--window", window, "400", "200", "click", "1"], check=False)
    subprocess.run(["xdotool", "key", "--clearmodifiers", "ctrl+a", "ctrl+c"], check=False)
    time.sleep(0.5)
    result = subprocess.run(["xclip", "-o", "-selection", "clipboard"], capture_output=True, timeout=60)
    return result.stdout.decode("utf-8", "replace")


def main():
    program, log_bytes, tries = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    random.seed(log_bytes)
    work = tempfile.mkdtemp()
    path = os.path.join(work, "app.log")
    lines = log_bytes // len(line(0, 0)) + 60
    generation = 1
    with open(path, "wb") as log:
        log.write(log_of(generation, lines))
    process = subprocess.Popen([program, path], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        window = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--pid", str(process.pid)],
                                capture_output=True, text=True, timeout=30).stdout.split()[0]
        time.sleep(2)
        raced = missed = torn_total = stale_total = torn_tries = short_copies = 0
        while raced < tries and missed < 5 * tries:
            lines -= 1
            shortened = log_of(generation, lines)
            next_content = log_of(generation + 1, lines)
            with open(path, "r+b") as log:
                log.truncate(len(shortened))
            seen = os.stat(path)
            # The reload the shortening causes comes within a tick; catch its read under way, past
            # the place drawn.
            target = random.randrange(len(shortened))
            position = None
            under_way = False
            deadline = time.monotonic() + 2
            while time.monotonic() < deadline:
                position = reading_position(process.pid, path, len(shortened))
                if position is None and under_way:
                    break  # the read ended before it got there
                under_way = position is not None
                if under_way and position >= target:
                    break
                position = None
            if position is None:
                missed += 1
                time.sleep(0.5)
                continue
            descriptor = os.open(path, os.O_WRONLY)
            try:
                # Ahead of the read first, so that it takes new bytes after old ones.
                os.pwrite(descriptor, next_content[position:], position)
                os.pwrite(descriptor, next_content[:position], 0)
            finally:
                os.close(descriptor)
            os.utime(path, ns=(seen.st_atime_ns, seen.st_mtime_ns))
            generation += 1
            after = os.stat(path)
            assert (after.st_size, after.st_mtime_ns) == (seen.st_size, seen.st_mtime_ns)
            raced += 1
            time.sleep(1.5)  # a few ticks
            shown, torn, stale = check(copy_all(window), generation)
            short_copies += shown != lines
            torn_total += torn
            stale_total += stale
            torn_tries += torn + stale > 0
            print(f"try {raced:3d}: read at {position:>9d} of {len(shortened)}, {shown} lines shown "
                  f"of {lines}, torn {torn}, stale {stale}", flush=True)
        print(f"{log_bytes} bytes: {raced} tries raced a read ({missed} missed it), "
              f"tries showing torn or stale lines: {torn_tries}, torn lines: {torn_total}, "
              f"stale lines: {stale_total}, copies not of every line: {short_copies}")
        return 0 if raced == tries and torn_total + stale_total + short_copies == 0 else 1
    finally:
        process.terminate()
        process.wait()
        os.remove(path)
        os.rmdir(work)


if __name__ == "__main__":
    sys.exit(main())
