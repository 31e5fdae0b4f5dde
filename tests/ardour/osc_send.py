#!/usr/bin/env python3
"""Sends one OSC message to Ardour's OSC surface on this machine (UDP port $ARDOUR_OSC_PORT, else 3819).

Usage: osc_send.py <path> [argument ...]; an argument that reads as an integer is sent as an
int32, one that reads as a number as a float32, anything else as a string.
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


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as sender:
        sender.sendto(message(sys.argv[1], sys.argv[2:]), ("127.0.0.1", int(os.environ.get("ARDOUR_OSC_PORT", "3819"))))
