#!/bin/sh
# Runs the tests of a build (all, or those the ctest arguments select) with HOME pointed at a fresh,
# empty folder and without the XDG and APPDATA variables (so that they fall back into it), then
# checks that the folder is still empty: a test, or a program it starts, that writes into the
# user's home fails the run and is named. TMPDIR points at a folder of the run's own, removed
# afterwards, so that what programs leave there (Wine's server folders, the framework's LV2 host
# resources after a killed host) does not pile up in the machine's /tmp.
#
#   scripts/test-with-fresh-home.sh BUILD_DIR JOBS [CTEST_ARGUMENT...]   (e.g. -L unit)
set -u

if [ $# -lt 2 ]; then
    echo "usage: $0 BUILD_DIR JOBS [CTEST_ARGUMENT...]" >&2
    exit 2
fi
build=$(cd "$1" && pwd) || exit 1
jobs=$2
shift 2
home=$build/test-home
rm -rf "$home"
mkdir -p "$home"
tmp=$(mktemp -d "${TMPDIR:-/tmp}/hushwell-tests.XXXXXX") || exit 1

status=0
(cd "$build" && env -u XDG_CONFIG_HOME -u XDG_CACHE_HOME -u XDG_DATA_HOME -u XDG_STATE_HOME -u XDG_RUNTIME_DIR \
    -u APPDATA HOME="$home" TMPDIR="$tmp" ctest --output-on-failure -j "$jobs" --timeout 600 "$@") || status=$?

left=$(cd "$home" && find . -mindepth 1 | sort)
if [ -n "$left" ]; then
    echo "FAILED: the tests wrote into their HOME ($home), which stands for the user's:"
    echo "$left" | sed 's/^/  /'
    status=1
else
    echo "The tests left their HOME ($home) empty."
fi
left=$(cd "$tmp" && find . -mindepth 1 -maxdepth 1 | sort)
[ -z "$left" ] || echo "Left in the tests' temporary folder, now removed: $(echo "$left" | tr '\n' ' ')"
rm -rf "$tmp"
exit $status
