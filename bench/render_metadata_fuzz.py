#!/usr/bin/env python3
"""hushwell-render over crafted and mutated metadata. Seeds: WAV, RF64 and AIFF files full of
metadata (bext with a long coding history, cue points with labels, LIST/INFO in Latin-1, iXML,
markers, AIFF text) and the crafted cases that once failed (a Latin-1 tag after a plain one, a
single cue named "Intro", a cue count that lies, long and old bext chunks, 3000 cues, duplicate ids,
a MARK count of 65535, a 255-byte marker name, an unfinished and a truncated recording). Each seed
is rendered as it is into every output format, from the file and through a pipe; then mutated ones
(header bytes and chunk sizes changed at random) until there are N files, each rendered into WAV,
RF64, AIFF or FLAC in turn, a fifth of them through a pipe (and then from the file too, which must
give the same). Then the standard streams closed: `-` on a closed stdin or stdout, and a render
with stderr closed.

Each run is put in one class, by readers of this script's own (not libsndfile):
  crash       a signal, or a sanitizer's report
  hang        still running after 20 s
  refused     exit 1 or 2 with one line "hushwell-render: ..." in plain words
  unclear     refused with more lines, or libsndfile's internal words
  full        exit 0, and the output holds every frame the input holds
  partial     exit 0, and the output holds fewer frames than the input (as this script reads it)
  longer      exit 0, and the output holds more
  unread      exit 0, an input this script cannot read (compressed, or broken beyond its rules)
and apart from that counted: outputs whose chunks do not fill them, metadata in the input that the
output lacks without a note naming it, pipes that gave another result than the file, debris left.
Prints figures; asserts nothing.

usage: bench/render_metadata_fuzz.py [RENDERER] [--files N] [--seed S] [--jobs J]
RENDERER defaults to build/tools/render/hushwell-render."""

import concurrent.futures
import glob
import os
import random
import shutil
import struct
import subprocess
import sys
import tempfile
import time

FRAMES = 4800
FORMATS = ("wav", "rf64", "aiff", "flac")


def chunk(cid, body, little=True):
    data = cid + struct.pack("<I" if little else ">I", len(body)) + body
    return data + (b"\0" if len(body) % 2 else b"")


def samples(little, frames=FRAMES):
    return b"".join(struct.pack("<h" if little else ">h", (i * 97) % 8000 - 4000) for i in range(frames))


def cue_and_labels(count, names=None, ids=None, told=None):
    cue = struct.pack("<I", count if told is None else told)
    labels = b"adtl"
    for i in range(count):
        point = ids[i] if ids else i + 1
        cue += struct.pack("<II4sIII", point, 100 * i, b"data", 0, 0, 100 * i)
        name = names[i] if names else b"n" * (i % 13 + 1)
        labels += chunk(b"labl", struct.pack("<I", point) + name + b"\0")
    return chunk(b"cue ", cue) + chunk(b"LIST", labels)


def bext(history_bytes, version=1):
    fixed = b"D" * 256 + b"O" * 32 + b"R" * 32 + b"2026-12-0110:20:30" + struct.pack("<IIH", 1, 2, version)
    fixed += b"\0" * (602 - len(fixed))
    return chunk(b"bext", fixed + b"A=PCM,F=48000,W=24,M=mono,T=take\r\n" * (history_bytes // 34))


def info(*tags):
    body = b"INFO"
    for cid, text in tags or ((b"INAM", b"Episode 12"), (b"IART", "José Müller".encode("latin-1")),
                              (b"ICMT", b"c" * 3000)):
        body += chunk(cid, text + b"\0")
    return chunk(b"LIST", body)


def wave(before=b"", after=b"", rf64=False, frames=FRAMES, data_size=None, riff_size=None):
    fmt = chunk(b"fmt ", struct.pack("<HHIIHH", 1, 1, 48000, 96000, 2, 16))
    audio = samples(True, frames)
    if rf64:
        body = b"WAVE" + chunk(b"ds64", struct.pack("<QQQI", 0, len(audio), frames, 0)) + fmt + before
        body += b"data" + struct.pack("<I", 0xFFFFFFFF) + audio + (b"\0" if len(audio) % 2 else b"") + after
        return b"RF64" + struct.pack("<I", 0xFFFFFFFF) + body
    size = len(audio) if data_size is None else data_size
    body = b"WAVE" + fmt + before + b"data" + struct.pack("<I", size) + audio + after
    return b"RIFF" + struct.pack("<I", len(body) if riff_size is None else riff_size) + body


def aiff(chunks, frames=FRAMES):
    comm = struct.pack(">HIH", 1, frames, 16) + bytes.fromhex("400ebb80000000000000")
    body = b"AIFF" + chunk(b"COMM", comm, False) + chunks
    body += chunk(b"SSND", struct.pack(">II", 0, 0) + samples(False, frames), False)
    return b"FORM" + struct.pack(">I", len(body)) + body


def marks(count, name=lambda i: b"m" * (i * 9 % 256), told=None):
    body = struct.pack(">H", count if told is None else told)
    for i in range(count):
        text = name(i)
        body += struct.pack(">HIB", i + 1, 10 * i, len(text)) + text + (b"\0" if len(text) % 2 == 0 else b"")
    return chunk(b"MARK", body, False)


def seeds():
    """The files mutated below, and the crafted cases, each rendered as it is first."""
    full = bext(12 * 1024) + info() + chunk(b"iXML", b"<BWFXML><PROJECT>Ep</PROJECT></BWFXML>!")
    aiff_text = chunk(b"NAME", b"Episode 12", False) + chunk(b"ANNO", b"a" * 4000, False)
    many = 3000
    return [
        ("full.wav", wave(full + cue_and_labels(40))),
        ("full-rf64.wav", wave(full, cue_and_labels(40), rf64=True)),
        ("full.aiff", aiff(marks(30) + aiff_text)),
        ("latin1-after-plain-tag.wav", wave(info((b"INAM", b"Episode 12"), (b"IART", "José Müller".encode("latin-1"))))),
        ("one-cue-intro.wav", wave(cue_and_labels(1, [b"Intro"]))),
        ("cue-count-lies.wav", wave(cue_and_labels(1, told=1000))),
        ("bext-9600.wav", wave(bext(9600))),
        ("bext-v0.wav", wave(bext(100, version=0))),
        ("bext-v2-12k.wav", wave(bext(12 * 1024, version=2))),
        ("3000-cues.wav", wave(cue_and_labels(many, [b"cue %d" % i for i in range(many)]))),
        ("duplicate-ids.wav", wave(cue_and_labels(2, [b"First", b"Second"], ids=[7, 7]))),
        ("names-1-to-12.wav", wave(cue_and_labels(12, [b"x" * n for n in range(1, 13)]))),
        ("ixml-odd.wav", wave(chunk(b"iXML", b"<BWFXML/>!"))),
        ("rf64-cues-behind.wav", wave(b"", cue_and_labels(5), rf64=True)),
        ("mark-count-65535.aiff", aiff(marks(2, told=65535))),
        ("marker-name-255.aiff", aiff(marks(1, name=lambda i: b"n" * 255))),
        ("unfinished.wav", wave(data_size=0, riff_size=0)),
        ("truncated.wav", wave(frames=FRAMES)[:-3000]),
        ("unknown-chunk.wav", wave(chunk(b"abcd", b"vendor data"))),
    ]


def mutate(seed, rng):
    data = bytearray(seed)
    header_end = max(13, min(len(data), len(seed) - FRAMES * 2 + 64))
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


# Reading files without libsndfile ------------------------------------------------------------

def printable(cid):
    return len(cid) == 4 and all(0x20 <= c <= 0x7E for c in cid)


def walk(data):
    """(kind, chunks, audio): kind "wave", "rf64" or "aiff"; chunks as (id, payload) in order, as
    far as they are well formed (the audio chunk's payload left out); audio as (frames, None) or
    None when the layout says nothing this script trusts."""
    if len(data) < 12:
        return None, [], None
    if data[:4] in (b"RIFF", b"RF64") and data[8:12] == b"WAVE":
        little, kind = True, "rf64" if data[:4] == b"RF64" else "wave"
    elif data[:4] == b"FORM" and data[8:12] in (b"AIFF", b"AIFC"):
        little, kind = False, "aiff"
    else:
        return None, [], None
    u32 = lambda at: struct.unpack("<I" if little else ">I", data[at:at + 4])[0]
    u16 = lambda at: struct.unpack("<H" if little else ">H", data[at:at + 2])[0]
    chunks, at, block, frames, ds64_data, comm_frames, plain = [], 12, 0, None, None, None, True
    for _ in range(4096):
        if at + 8 > len(data):
            break
        cid, size = data[at:at + 4], u32(at + 4)
        if not printable(cid):
            break
        body_at, available = at + 8, len(data) - at - 8
        if cid == b"ds64" and size >= 24:
            ds64_data = struct.unpack("<Q", data[body_at + 8:body_at + 16])[0]
        if cid == b"fmt " and size >= 16:
            tag, block = u16(body_at), u16(body_at + 12)
            plain = tag in (1, 3, 0xFFFE)
            if block == 0:  # follows from the channels and bits
                block = u16(body_at + 2) * ((u16(body_at + 14) + 7) // 8)
        if cid == b"COMM" and size >= 18:
            comm_frames = u32(body_at + 2)
            block = u16(body_at) * ((u16(body_at + 6) + 7) // 8)
            if data[8:12] == b"AIFC" and size >= 22:
                plain = data[body_at + 18:body_at + 22] in (b"NONE", b"twos", b"sowt")
        if cid in (b"data", b"SSND"):
            if kind == "rf64" and size == 0xFFFFFFFF and ds64_data is not None:
                size = ds64_data
            open_length = size in (0, 0xFFFFFFFF)
            audio_bytes = available if open_length else min(size, available)
            if cid == b"SSND":
                offset = u32(body_at) if available >= 8 else 0
                audio_bytes = max(0, audio_bytes - 8 - offset)
            if block > 0 and plain and frames is None:  # the first audio chunk is the audio
                frames = audio_bytes // block
                if cid == b"SSND" and comm_frames is not None and not open_length:
                    frames = min(frames, comm_frames)
            chunks.append((cid.decode(), b""))
            if open_length:
                break
            at = body_at + size + (size & 1)
            continue
        if size > available:
            break
        chunks.append((cid.decode("latin-1"), data[body_at:body_at + size]))
        at = body_at + size + (size & 1)
    return kind, chunks, (frames,) if frames is not None else None


def flac_frames_and_comments(data):
    if data[:4] != b"fLaC":
        return None, 0
    at, total, comments = 4, None, 0
    while at + 4 <= len(data):
        header = data[at]
        length = int.from_bytes(data[at + 1:at + 4], "big")
        body = data[at + 4:at + 4 + length]
        if header & 0x7F == 0 and len(body) >= 18:
            total = int.from_bytes(body[10:18], "big") & ((1 << 36) - 1)
        elif header & 0x7F == 4 and len(body) >= 8:
            vendor = struct.unpack("<I", body[:4])[0]
            if 4 + vendor + 4 <= len(body):
                comments = struct.unpack("<I", body[4 + vendor:8 + vendor])[0]
        at += 4 + length
        if header & 0x80:
            break
    return total, comments


def well_formed(data):
    kind, chunks, _ = walk(data)
    if kind is None:
        return False
    little = kind != "aiff"
    number = lambda at: struct.unpack("<I" if little else ">I", data[at:at + 4])[0]
    if kind == "rf64":
        if number(4) != 0xFFFFFFFF or data[12:16] != b"ds64":
            return False
        if struct.unpack("<Q", data[20:28])[0] != len(data) - 8:
            return False
        data_size = struct.unpack("<Q", data[28:36])[0]
    elif number(4) != len(data) - 8:
        return False
    at = 12
    while at < len(data):
        if at + 8 > len(data):
            return False
        size = number(at + 4)
        if kind == "rf64" and size == 0xFFFFFFFF and data[at:at + 4] == b"data":
            size = data_size
        at += 8 + size + (size & 1)
    return at == len(data)


# What metadata an input holds, what an output holds, and what the notes name.
UNDERSTOOD = {"fmt ", "data", "fact", "PEAK", "ds64", "JUNK", "junk", "PAD ", "FLLR", "filr", "COMM", "SSND", "FVER"}
WORDS = {"bext": ["bext"], "cue": ["cue", "marker"], "labels": ["cue", "marker", "names", "adtl"],
         "info": ["text tag", "INFO"], "smpl": ["instrument"], "INST": ["instrument"]}


def metadata_in(data):
    kind, chunks, _ = walk(data)
    held = set()
    for cid, body in chunks:
        if cid in UNDERSTOOD:
            continue
        if kind == "aiff":
            if cid == "MARK":
                if len(body) >= 2 and struct.unpack(">H", body[:2])[0] > 0 and len(body) >= 9:
                    held.add("cue")
            elif cid in ("NAME", "AUTH", "(c) ", "ANNO", "COMT"):
                if body.strip(b"\0"):
                    held.add("info")
            else:
                held.add(cid)
            continue
        if len(body) < 4:
            continue
        if cid == "cue ":
            if struct.unpack("<I", body[:4])[0] > 0 and len(body) >= 28:
                held.add("cue")
        elif cid == "LIST" and body[:4] == b"INFO":
            at = 4
            while at + 8 <= len(body):
                tag, size = body[at:at + 4], struct.unpack("<I", body[at + 4:at + 8])[0]
                if size > len(body) - at - 8:
                    break
                if tag != b"ISFT" and size >= 4 and body[at + 8:at + 8 + size].split(b"\0")[0]:
                    held.add("info")
                at += 8 + size + (size & 1)
        elif cid == "LIST" and body[:4] == b"adtl":
            at = 4
            while at + 12 <= len(body):  # a label with text, or any note
                kind, size = body[at:at + 4], struct.unpack("<I", body[at + 4:at + 8])[0]
                text = body[at + 12:at + 8 + min(size, len(body) - at - 8)]
                if (kind == b"labl" and text.split(b"\0")[0]) or (kind in (b"note", b"ltxt") and size > 4):
                    held.add("labels")
                at += 8 + size + (size & 1)
        elif cid == "LIST":
            held.add("LIST/" + body[:4].decode("latin-1"))
        elif len(body) < 4:
            continue
        else:
            held.add(cid)
    if "labels" in held and "cue" not in held:
        held.discard("labels")  # names without points: the renderer's note says so, or none were read
    return held


def metadata_out(data, fmt):
    if fmt == "flac":
        _, comments = flac_frames_and_comments(data)
        return {"info"} if comments > 0 else set()
    held = set()
    for cid, body in walk(data)[1]:
        if fmt == "aiff":
            if cid == "MARK":
                held.update(("cue", "labels"))  # markers carry their names
            elif cid in ("NAME", "AUTH", "(c) ", "ANNO"):
                held.add("info")
            else:
                held.add(cid)
        elif cid == "cue ":
            held.add("cue")
        elif cid == "LIST" and body[:4] == b"INFO":
            held.add("info")
        elif cid == "LIST" and body[:4] == b"adtl":
            held.add("labels")
        else:
            held.add(cid)
    return held


def frames_of(data, fmt=None):
    if data[:4] == b"fLaC":
        return flac_frames_and_comments(data)[0]
    audio = walk(data)[2]
    return audio[0] if audio else None


# Running -------------------------------------------------------------------------------------

def classify(renderer, folder, name, data, fmt, piped, environment):
    """One run: its class, the extra findings, and the result to compare a pipe with."""
    source = os.path.join(folder, name)
    with open(source, "wb") as f:
        f.write(data)
    output = os.path.join(folder, "out." + fmt)
    if os.path.exists(output):
        os.remove(output)
    command = [renderer, "-", output] if piped else [renderer, source, output]
    try:
        with open(source, "rb") as stdin:
            done = subprocess.run(command, stdin=stdin if piped else subprocess.DEVNULL, capture_output=True,
                                  timeout=20, env=environment)
    except subprocess.TimeoutExpired:
        return "hang", [], None
    text = done.stderr.decode("utf-8", "replace")
    if done.returncode < 0 or done.returncode >= 128 or "Sanitizer" in text or "runtime error" in text:
        return "crash", [], None
    lines = [line for line in text.splitlines() if line.strip()]
    notes = [line for line in lines if line.startswith("hushwell-render: note: ")]
    if done.returncode != 0:
        plain = (len(lines) == 1 and lines[0].startswith("hushwell-render: ") and "SF_INFO" not in text
                 and "nternal error" not in text)
        return ("refused" if plain else "unclear"), [], (done.returncode, None)
    with open(output, "rb") as f:
        out = f.read()
    findings = []
    if fmt != "flac" and not well_formed(out):
        findings.append("malformed")
    have, got = frames_of(data), frames_of(out)
    if have is None:
        verdict = "unread"
    elif got is None or got < have:
        verdict = "partial"
    else:
        verdict = "full" if got == have else "longer"
    missing = sorted(metadata_in(data) - metadata_out(out, fmt))
    said = " ".join(notes)
    words = lambda m: WORDS.get(m, ["LIST"] if m.startswith("LIST/") else [m.strip()])
    silent = [m for m in missing if not any(word in said for word in words(m))]
    if silent:
        findings.append("silent drop: " + ", ".join(silent))
    return verdict, findings, (0, got)


def closed_stream_runs(renderer, folder, environment, seed):
    """`-` on a closed stdin and stdout (exit 1 within a second), a closed stderr (renders)."""
    source = os.path.join(folder, "closed.wav")
    with open(source, "wb") as f:
        f.write(seed)
    cases = [("stdin closed", [renderer, "-", os.path.join(folder, "c.wav")], 0, 1),
             ("stdout closed", [renderer, source, "-"], 1, 1),
             ("stderr closed", [renderer, source, os.path.join(folder, "c2.wav")], 2, 0)]
    results = []
    for what, command, fd, wanted in cases:
        started = time.monotonic()
        try:
            done = subprocess.run(command, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                  stderr=subprocess.DEVNULL, timeout=20, env=environment,
                                  preexec_fn=lambda fd=fd: os.close(fd))
            seconds = time.monotonic() - started
            ok = done.returncode == wanted and (wanted == 0 or seconds < 1.0)
            results.append((what, "refused" if ok and wanted else "full" if ok else "crash" if done.returncode < 0
                            else "unclear", "%s: exit %d in %.2f s" % (what, done.returncode, seconds)))
        except subprocess.TimeoutExpired:
            results.append((what, "hang", what + ": still running after 20 s"))
    return results


def main():
    args = sys.argv[1:]
    renderer = "build/tools/render/hushwell-render"
    files, seed, jobs = 1000, 1, 4
    while args:
        argument = args.pop(0)
        if argument == "--files":
            files = int(args.pop(0))
        elif argument == "--seed":
            seed = int(args.pop(0))
        elif argument == "--jobs":
            jobs = int(args.pop(0))
        else:
            renderer = argument
    renderer = os.path.abspath(renderer)
    rng = random.Random(seed)
    crafted = seeds()
    runs = []  # (name, bytes, format, piped)
    for name, data in crafted:
        for fmt in FORMATS:
            for piped in (False, True):
                runs.append((name, data, fmt, piped))
    n = 0
    while len(runs) < files:
        name, data = crafted[n % len(crafted)]
        runs.append(("m%d-%s" % (n, name), mutate(data, rng), FORMATS[n // len(crafted) % len(FORMATS)], n % 5 == 4))
        n += 1

    root = tempfile.mkdtemp(prefix="hushwell-fuzz-")
    tmp = os.path.join(root, "tmp")
    os.mkdir(tmp)
    environment = dict(os.environ, HOME=root, TMPDIR=tmp, ASAN_OPTIONS="abort_on_error=1:detect_leaks=0")
    classes = dict.fromkeys(["crash", "hang", "refused", "unclear", "full", "partial", "longer", "unread"], 0)
    findings = {"malformed": 0, "silent drop": 0, "pipe differs from file": 0, "debris": 0}
    examples = []
    keep = os.path.join(tempfile.gettempdir(), "hushwell-fuzz-kept")

    def one(index):
        name, data, fmt, piped = runs[index]
        folder = os.path.join(root, "w%d" % (index % (jobs * 4)))
        os.makedirs(folder, exist_ok=True)
        folder = tempfile.mkdtemp(dir=folder)
        try:
            verdict, found, result = classify(renderer, folder, name, data, fmt, piped, environment)
            if piped and verdict not in ("crash", "hang"):
                _, _, from_file = classify(renderer, folder, name, data, fmt, False, environment)
                if from_file != result:
                    found.append("pipe differs from file: %s, file %s" % (result, from_file))
            leftovers = [f for f in os.listdir(folder) if f not in (name, "out." + fmt)]
            if leftovers:
                found.append("debris: " + ", ".join(leftovers))
            return index, verdict, found
        finally:
            shutil.rmtree(folder, ignore_errors=True)

    started = time.monotonic()
    try:
        with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
            for index, verdict, found in pool.map(one, range(len(runs))):
                classes[verdict] += 1
                name, data, fmt, piped = runs[index]
                interesting = verdict in ("crash", "hang", "unclear", "partial", "longer", "unread") or found
                for finding in found:
                    key = finding.split(":")[0]
                    findings[key] = findings.get(key, 0) + 1
                if interesting:
                    os.makedirs(keep, exist_ok=True)
                    path = os.path.join(keep, name)
                    with open(path, "wb") as f:
                        f.write(data)
                    examples.append("%s%s -> %s: %s %s" % (path, " (piped)" if piped else "", fmt, verdict,
                                                           "; ".join(found)))
        closed = closed_stream_runs(renderer, os.path.join(root, "w0"), environment, crafted[0][1])
        for what, verdict, line in closed:
            classes[verdict] += 1
            if verdict != ("full" if what == "stderr closed" else "refused"):
                examples.append(line)
        debris = os.listdir(tmp)
        if debris:
            findings["debris"] = findings.get("debris", 0) + len(debris)
            examples.append("left in TMPDIR: " + ", ".join(debris))
    finally:
        shutil.rmtree(root, ignore_errors=True)
    total = len(runs) + len(closed)
    print("%d runs (%d crafted as they are, %d mutated with seed %d, %d of them all through a pipe; %d closed "
          "streams) through %s in %.0f s"
          % (total, len(crafted) * len(FORMATS) * 2, len(runs) - len(crafted) * len(FORMATS) * 2, seed,
             sum(1 for run in runs if run[3]), len(closed), renderer, time.monotonic() - started))
    for key, value in classes.items():
        print("  %-22s %d" % (key, value))
    for key, value in findings.items():
        print("  %-22s %d" % (key, value))
    for line in examples[:40]:
        print("  " + line)


if __name__ == "__main__":
    main()
