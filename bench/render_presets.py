#!/usr/bin/env python3
"""A batch with --preset when the user's preset folder is large: 4 two-second stereo files and a
user preset among 800, at -j 1 and -j 3 (or the -j values given). Prints the median and the
slowest of 5 runs: wall, user and system seconds; asserts nothing.

usage: bench/render_presets.py [RENDERER] [-j N ...]
RENDERER defaults to build/tools/render/hushwell-render."""

import os
import resource
import subprocess
import sys
import tempfile
import time
import wave

PRESETS, FILES, SECONDS, RATE = 800, 4, 2.0, 48000


def write_take(path):
    frames = int(SECONDS * RATE)
    data = bytearray()
    for i in range(frames):
        value = 8000 if (i // 40) % 2 else -8000  # a 600 Hz square: something to reduce
        data += value.to_bytes(2, "little", signed=True) * 2
    with wave.open(path, "wb") as out:
        out.setnchannels(2)
        out.setsampwidth(2)
        out.setframerate(RATE)
        out.writeframes(bytes(data))


def timed_run(command, environment):
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    started = time.monotonic()
    subprocess.run(command, env=environment, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    wall = time.monotonic() - started
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    return wall, after.ru_utime - before.ru_utime, after.ru_stime - before.ru_stime


def main():
    arguments = sys.argv[1:]
    renderer = "build/tools/render/hushwell-render"
    if arguments and not arguments[0].startswith("-"):
        renderer = arguments.pop(0)
    jobs = [int(value) for flag, value in zip(arguments[::2], arguments[1::2]) if flag == "-j"] or [1, 3]

    with tempfile.TemporaryDirectory() as folder:
        environment = dict(os.environ, APPDATA=os.path.join(folder, "appdata"), HOME=folder)
        presets = os.path.join(folder, "appdata", "Tamo Audio", "Hushwell", "Presets")
        os.makedirs(presets)
        for i in range(PRESETS):
            with open(os.path.join(presets, "User %03d.tamopreset" % i), "w") as out:
                out.write('<PARAMS><PARAM id="threshold" value="-%d"/><PARAM id="range" value="9"/></PARAMS>\n'
                          % (20 + i % 30))
        inputs = os.path.join(folder, "in")
        os.makedirs(inputs)
        for i in range(FILES):
            write_take(os.path.join(inputs, "take%d.wav" % i))

        print("%d presets, %d files of %.0f s, --preset \"User 400\"" % (PRESETS, FILES, SECONDS))
        for n in jobs:
            runs = []
            for attempt in range(5):
                output = os.path.join(folder, "out-%d-%d" % (n, attempt))
                runs.append(timed_run([renderer, "--preset", "User 400", "-j", str(n), "-r", inputs,
                                       "--output-dir", output], environment))
            runs.sort()
            median, slowest = runs[len(runs) // 2], runs[-1]
            print("-j %d: median %.2f s wall (%.2f s user, %.2f s system), slowest %.2f s wall (%.2f s system)"
                  % (n, median[0], median[1], median[2], slowest[0], slowest[2]))

if __name__ == "__main__":
    main()
