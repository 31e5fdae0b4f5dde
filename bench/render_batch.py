#!/usr/bin/env python3
"""Batch rendering speed and memory of hushwell-render: -j 1 against -j 2 (or the -j values given)
on 40 ten-second stereo files. Prints figures; asserts nothing.

usage: bench/render_batch.py [RENDERER] [-j N ...]
RENDERER defaults to build/tools/render/hushwell-render."""

import array
import math
import os
import random
import shutil
import subprocess
import sys
import tempfile
import time
import wave

FILES, SECONDS, RATE = 40, 10.0, 48000


def write_take(path):
    """Stereo 24-bit WAV: a low hum with noise bursts (40 ms on, 110 ms off), like the tests' signal."""
    rng = random.Random(7)
    frames = int(SECONDS * RATE)
    period, on = int(0.15 * RATE), int(0.04 * RATE)
    data = bytearray()
    for i in range(frames):
        hum = 0.05 * math.sin(2.0 * math.pi * 150.0 * i / RATE)
        for _ in range(2):
            value = hum + (rng.uniform(-0.5, 0.5) if i % period < on else 0.0)
            data += int(value * 8388607).to_bytes(3, "little", signed=True)
    with wave.open(path, "wb") as out:
        out.setnchannels(2)
        out.setsampwidth(3)
        out.setframerate(RATE)
        out.writeframes(bytes(data))


def run(renderer, arguments):
    """Wall seconds, peak resident memory (MiB) and CPU seconds (user + system; None without
    /usr/bin/time) of one run of the renderer. The peak is the
    program's own (VmHWM, which exec starts afresh), read until it ends; /usr/bin/time gives it
    exactly where installed."""
    command = [renderer] + arguments
    timed = os.path.exists("/usr/bin/time")
    if timed:
        command = ["/usr/bin/time", "-f", "peak-kib %M cpu %U %S"] + command
    started = time.monotonic()
    child = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    peak_kib, cpu = 0, None
    while child.poll() is None and not timed:
        try:
            with open("/proc/%d/status" % child.pid) as status:
                for line in status:
                    if line.startswith("VmHWM:"):
                        peak_kib = max(peak_kib, int(line.split()[1]))
        except OSError:
            pass
        time.sleep(0.005)
    errors = child.communicate()[1].decode(errors="replace")
    wall = time.monotonic() - started
    if child.returncode != 0:
        sys.exit("hushwell-render failed:\n" + errors)
    for line in errors.splitlines():
        if line.startswith("peak-kib "):
            fields = line.split()
            peak_kib, cpu = int(fields[1]), float(fields[3]) + float(fields[4])
    return wall, peak_kib / 1024.0, cpu


def cpu_text(cpu):
    return "" if cpu is None else "  CPU %5.2f s" % cpu


def main():
    arguments = sys.argv[1:]
    renderer = "build/tools/render/hushwell-render"
    if arguments and not arguments[0].startswith("-"):
        renderer = arguments.pop(0)
    jobs = [int(value) for flag, value in zip(arguments[::2], arguments[1::2]) if flag == "-j"] or [1, 2]

    work = tempfile.mkdtemp(prefix="hushwell-batch-bench-")
    try:
        inputs = os.path.join(work, "in")
        os.mkdir(inputs)
        first = os.path.join(inputs, "take00.wav")
        write_take(first)
        for i in range(1, FILES):
            shutil.copyfile(first, os.path.join(inputs, "take%02d.wav" % i))
        audio = FILES * SECONDS

        print("hushwell-render batch: %d files of %.0f s stereo 48 kHz 24-bit, %.2f h of audio; %d cores"
              % (FILES, SECONDS, audio / 3600.0, os.cpu_count()))
        wall, memory, cpu = run(renderer, [first, os.path.join(work, "one.wav")])
        print("  one file alone       %6.2f s                    peak RSS %6.1f MiB%s" % (wall, memory, cpu_text(cpu)))
        results = {}
        for n in jobs:
            wall, memory, cpu = run(renderer, ["-j", str(n), "--recursive", inputs, "--output-dir", os.path.join(work, "out%d" % n)])
            results[n] = wall
            print("  -j %-2d  40 files     %6.2f s  %5.0fx realtime  peak RSS %6.1f MiB%s"
                  % (n, wall, audio / wall, memory, cpu_text(cpu)))
        if 1 in results:
            for n in jobs:
                if n != 1:
                    print("  -j %d is %.2fx as fast as -j 1" % (n, results[1] / results[n]))
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
