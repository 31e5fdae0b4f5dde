#!/usr/bin/env python3
"""hushwell-render into a .wav that would pass the 4 GiB a WAV's sizes can count: a sparse 16-bit
stereo WAV of about 3 h 8 min of silence (2.2 GB, no disk used) rendered to 32-bit float (4.3 GB).
The output must be an RF64 under the .wav name, with the note saying so, its ds64 sizes those of
the file, and every frame of the input; this script reads the header itself. Prints the figures
and how long it took; needs about 4.4 GB free in TMPDIR for the output.

usage: bench/render_past_4gib.py [RENDERER]
RENDERER defaults to build/tools/render/hushwell-render."""

import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time

FRAMES = 540_000_000  # at 48 kHz: 3 h 7 min 30 s; 8 bytes a frame as stereo float: 4.32 GB


def main():
    renderer = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build/tools/render/hushwell-render")
    folder = tempfile.mkdtemp(prefix="hushwell-4gib-")
    try:
        source = os.path.join(folder, "long.wav")
        data = FRAMES * 4
        header = b"RIFF" + struct.pack("<I", 36 + data) + b"WAVEfmt " + struct.pack("<IHHIIHH", 16, 1, 2, 48000,
                                                                                   192000, 4, 16)
        header += b"data" + struct.pack("<I", data)
        with open(source, "wb") as f:
            f.write(header)
            f.truncate(len(header) + data)  # a hole: silence
        output = os.path.join(folder, "out.wav")
        started = time.monotonic()
        done = subprocess.run([renderer, source, output], capture_output=True, env=dict(os.environ, HOME=folder))
        seconds = time.monotonic() - started
        print("%s: exit %d after %.1f s" % (renderer, done.returncode, seconds))
        print("  " + done.stderr.decode("utf-8", "replace").strip().replace("\n", "\n  "))
        if done.returncode != 0:
            return
        size = os.path.getsize(output)
        with open(output, "rb") as f:
            head = f.read(64)
        riff, riff_size = head[:4], struct.unpack("<I", head[4:8])[0]
        ds64 = head[12:16] == b"ds64"
        ds64_riff, ds64_data, ds64_frames = struct.unpack("<QQQ", head[20:44]) if ds64 else (0, 0, 0)
        print("  output: %d bytes (%.2f GiB), container %s, size field 0x%08x" % (size, size / 2**30, riff.decode(),
                                                                                  riff_size))
        print("  ds64: RIFF size %d (file - 8: %s), data %d bytes = %d frames (input: %d)"
              % (ds64_riff, ds64_riff == size - 8, ds64_data, ds64_data // 8, FRAMES))
        ok = riff == b"RF64" and ds64 and ds64_riff == size - 8 and ds64_data // 8 == FRAMES
        print("  %s" % ("RF64 with every frame" if ok else "NOT a whole RF64"))
    finally:
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
