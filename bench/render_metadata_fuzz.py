#!/usr/bin/env python3
"""hushwell-render over mutated metadata: WAV, RF64 and AIFF files full of metadata (bext with a
long coding history, cue points with labels, LIST/INFO in Latin-1, iXML, markers, AIFF text), their
header bytes and chunk sizes mutated at random, each rendered into WAV, AIFF or FLAC. Counts crashes
(a signal or a sanitizer's report), hangs, exit codes, and outputs whose chunks do not fill the file
as RIFF and AIFF say. Prints figures; asserts nothing.

usage: bench/render_metadata_fuzz.py [RENDERER] [--files N] [--seed S]
RENDERER defaults to build/tools/render/hushwell-render."""

import os
import random
import shutil
import struct
import subprocess
import sys
import tempfile

FRAMES = 4800


def chunk(cid, body, little=True):
    data = cid + struct.pack("<I" if little else ">I", len(body)) + body
    return data + (b"\0" if len(body) % 2 else b"")


def samples(little):
    return b"".join(struct.pack("<h" if little else ">h", (i * 97) % 8000 - 4000) for i in range(FRAMES))


def cue_and_labels(count):
    cue = struct.pack("<I", count)
    labels = b"adtl"
    for i in range(count):
        cue += struct.pack("<II4sIII", i + 1, 100 * i, b"data", 0, 0, 100 * i)
        labels += chunk(b"labl", struct.pack("<I", i + 1) + b"n" * (i % 13 + 1) + b"\0")
    return chunk(b"cue ", cue) + chunk(b"LIST", labels)


def bext(history_bytes):
    fixed = b"D" * 256 + b"O" * 32 + b"R" * 32 + b"2026-12-0110:20:30" + struct.pack("<IIH", 1, 2, 1)
    fixed += b"\0" * (602 - len(fixed))
    return chunk(b"bext", fixed + b"A=PCM,F=48000,W=24,M=mono,T=take\r\n" * (history_bytes // 34))


def info():
    tags = b"INFO" + chunk(b"INAM", b"Episode 12\0") + chunk(b"IART", "José Müller".encode("latin-1") + b"\0")
    return chunk(b"LIST", tags + chunk(b"ICMT", b"c" * 3000 + b"\0"))


def wave_file(rf64):
    fmt = chunk(b"fmt ", struct.pack("<HHIIHH", 1, 1, 48000, 96000, 2, 16))
    meta = bext(12 * 1024) + info() + chunk(b"iXML", b"<BWFXML><PROJECT>Ep</PROJECT></BWFXML>!")
    if rf64:
        body = b"WAVE" + chunk(b"ds64", struct.pack("<QQQI", 0, FRAMES * 2, FRAMES, 0)) + fmt + meta
        body += b"data" + struct.pack("<I", 0xFFFFFFFF) + samples(True) + cue_and_labels(40)
        return b"RF64" + struct.pack("<I", 0xFFFFFFFF) + body
    body = b"WAVE" + fmt + meta + cue_and_labels(40) + chunk(b"data", samples(True))
    return b"RIFF" + struct.pack("<I", len(body)) + body


def aiff_file():
    comm = struct.pack(">HIH", 1, FRAMES, 16) + bytes.fromhex("400ebb80000000000000")
    marks = struct.pack(">H", 30)
    for i in range(30):
        name = b"m" * (i * 9 % 256)
        marks += struct.pack(">HIB", i + 1, 10 * i, len(name)) + name + (b"\0" if len(name) % 2 == 0 else b"")
    body = b"AIFF" + chunk(b"COMM", comm, False) + chunk(b"MARK", marks, False)
    body += chunk(b"NAME", b"Episode 12", False) + chunk(b"ANNO", b"a" * 4000, False)
    body += chunk(b"SSND", struct.pack(">II", 0, 0) + samples(False), False)
    return b"FORM" + struct.pack(">I", len(body)) + body


def mutate(seed, rng):
    data = bytearray(seed)
    header_end = min(len(data), len(seed) - FRAMES * 2 + 64)
    for _ in range(rng.randint(1, 6)):
        kind = rng.random()
        at = rng.randrange(12, header_end)
        if kind < 0.4:
            data[at] = rng.randrange(256)
        elif kind < 0.8:  # a size or count: a boundary value
            value = rng.choice([0, 1, 2, 3, 0xFF, 0xFFFF, 0x7FFFFFFF, 0xFFFFFFFF, rng.randrange(1 << 32)])
            data[at:at + 4] = struct.pack("<I" if rng.random() < 0.5 else ">I", value)
        elif kind < 0.9:
            del data[at:at + rng.randint(1, 64)]
        else:
            data[at:at] = data[at:at + rng.randint(1, 256)]
    return bytes(data)


def well_formed(path):
    with open(path, "rb") as f:
        data = f.read()
    little = data[:4] == b"RIFF"
    if len(data) < 12 or (not little and data[:4] != b"FORM"):
        return False
    number = lambda at: struct.unpack("<I" if little else ">I", data[at:at + 4])[0]
    if number(4) != len(data) - 8:
        return False
    at = 12
    while at < len(data):
        if at + 8 > len(data):
            return False
        size = number(at + 4)
        at += 8 + size + (size & 1)
    return at == len(data)


def main():
    args = sys.argv[1:]
    renderer = "build/tools/render/hushwell-render"
    files, seed = 1000, 1
    while args:
        argument = args.pop(0)
        if argument == "--files":
            files = int(args.pop(0))
        elif argument == "--seed":
            seed = int(args.pop(0))
        else:
            renderer = argument
    rng = random.Random(seed)
    seeds = [wave_file(False), wave_file(True), aiff_file()]
    counts = {"crash": 0, "hang": 0, "exit 0": 0, "exit 1": 0, "exit 2": 0, "other exit": 0, "malformed": 0}
    examples = []
    folder = tempfile.mkdtemp(prefix="hushwell-fuzz-")
    environment = dict(os.environ, HOME=folder, ASAN_OPTIONS="abort_on_error=1:detect_leaks=0")
    try:
        for n in range(files):
            source = os.path.join(folder, "in-%d" % n)
            with open(source, "wb") as f:
                f.write(mutate(seeds[n % len(seeds)], rng))
            output = os.path.join(folder, "out." + ("wav", "aiff", "flac")[n // 3 % 3])
            try:
                done = subprocess.run([renderer, source, output], capture_output=True, timeout=20, env=environment)
            except subprocess.TimeoutExpired:
                counts["hang"] += 1
                examples.append(("hang", source))
                continue
            text = done.stderr.decode("utf-8", "replace")
            if done.returncode < 0 or done.returncode >= 128 or "Sanitizer" in text or "runtime error" in text:
                counts["crash"] += 1
                keep = os.path.join(tempfile.gettempdir(), "hushwell-fuzz-crash-%d" % n)
                shutil.copy(source, keep)
                examples.append(("crash %d" % done.returncode, keep))
            else:
                key = "exit %d" % done.returncode
                counts[key if key in counts else "other exit"] += 1
                if done.returncode == 0 and not output.endswith(".flac") and not well_formed(output):
                    counts["malformed"] += 1
                    keep = os.path.join(tempfile.gettempdir(), "hushwell-fuzz-malformed-%d" % n)
                    shutil.copy(source, keep)
                    examples.append(("malformed", keep))
            os.remove(source)
            if os.path.exists(output):
                os.remove(output)
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    print("%d mutated metadata files (seed %d) through %s" % (files, seed, renderer))
    for key, value in counts.items():
        print("  %-11s %d" % (key, value))
    for what, path in examples[:10]:
        print("  %s: %s" % (what, path))


if __name__ == "__main__":
    main()
