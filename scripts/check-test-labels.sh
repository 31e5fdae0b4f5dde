#!/bin/sh
# Fails when a test of a build carries no tier label (ctest -L selects tiers, so an unlabelled test
# would run in no tier but the whole run). A gtest program not built yet shows as <name>_NOT_BUILT:
# its tests are listed, and checked, once it is built.
#
#   scripts/check-test-labels.sh BUILD_DIR
set -eu

if [ $# -ne 1 ]; then
    echo "usage: $0 BUILD_DIR" >&2
    exit 2
fi
unlabelled=$(cd "$1" && ctest -N -LE . | sed -n 's/^ *Test *#[0-9]*: //p' | grep -v '_NOT_BUILT$' || true)
if [ -n "$unlabelled" ]; then
    echo "FAILED: tests without a tier label (give them a TIER in tests/*/CMakeLists.txt):"
    echo "$unlabelled" | sed 's/^/  /'
    exit 1
fi
echo "Every test carries a tier label: $(cd "$1" && ctest --print-labels | sed -n 's/^  *//p' | tr '\n' ' ')"
