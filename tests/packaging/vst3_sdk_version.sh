#!/bin/sh
# The VST3 module's class info names the SDK it was compiled with (the kVstVersionString of the
# SDK headers), and no other.
#   vst3_sdk_version.sh VSTTYPES_H MODULE
set -eu
expected=$(sed -n 's/^#define[[:space:]]*kVstVersionString[[:space:]]*"\([^"]*\)".*/\1/p' "$1")
[ -n "$expected" ] || { echo "FAIL: no kVstVersionString in $1"; exit 1; }
found=$(strings -a "$2" | grep -E '^VST 3\.[0-9]+(\.[0-9]+)?$' | sort -u)
[ "$found" = "$expected" ] || { echo "FAIL: the module names \"$found\", the SDK headers \"$expected\""; exit 1; }
echo "the module names the SDK it was built with: $found"
