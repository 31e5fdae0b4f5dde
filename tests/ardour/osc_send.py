#!/usr/bin/env python3
"""Sends one OSC message to Ardour's OSC surface on this machine (UDP port $ARDOUR_OSC_PORT, else 3819).

Usage: osc_send.py [--reply] <path> [argument ...]; an argument that reads as an integer is sent as an
int32, one that reads as a number as a float32, anything else as a string. With --reply it waits up
to 1 s for Ardour's answer on UDP port $ARDOUR_OSC_REPLY_PORT (the session's OSC "remote-port") and
prints its arguments, one a line (exit status 1 when none came).
"""
import os
import socket
import struct
import sys


def padded(data):
    return data + b"\0" * (4 - len(data) % 4)


def message(path, arguments):
    tags, payload = ",", b""
    for argument in arguments:
        try:
            payload += struct.pack(">i", int(argument))
            tags += "i"
            continue
        except ValueError:
            pass
        try:
            payload += struct.pack(">f", float(argument))
            tags += "f"
        except ValueError:
            payload += padded(argument.encode())
            tags += "s"
    return padded(path.encode()) + padded(tags.encode()) + payload


def arguments(data):
    """The arguments of an OSC message (int32, float32 and string ones)."""

    def string_at(offset):
        end = data.index(b"\0", offset)
        return data[offset:end].decode(errors="replace"), (end + 4) & ~3

    _, offset = string_at(0)
    tags, offset = string_at(offset)
    values = []
    for tag in tags[1:]:
        if tag == "i":
            values.append(struct.unpack_from(">i", data, offset)[0])
            offset += 4
        elif tag == "f":
            values.append(struct.unpack_from(">f", data, offset)[0])
            offset += 4
        elif tag == "s":
            value, offset = string_at(offset)
            values.append(value)
        else:
            break
    return values


if __name__ == "__main__":
    reply = sys.argv[1:2] == ["--reply"]
    args = sys.argv[2:] if reply else sys.argv[1:]
    if not args:
        sys.exit(__doc__)
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as sender:
        if reply:
            # Bound before asking, so the answer cannot come before it is listened for.
            sender.bind(("127.0.0.1", int(os.environ["ARDOUR_OSC_REPLY_PORT"])))
        sender.sendto(message(args[0], args[1:]), ("127.0.0.1", int(os.environ.get("ARDOUR_OSC_PORT", "3819"))))
        if reply:
            sender.settimeout(1)
            try:
                data = sender.recv(65536)
            except socket.timeout:
                sys.exit(1)
            for value in arguments(data):
                print(value)
