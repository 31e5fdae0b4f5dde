#!/bin/sh
# Runs hushwell_cycle_host under valgrind with a private HOME and APPDATA; any invalid read, write
# or free fails the test, and every instance that was deleted must have logged its destruction.
# With "sanitizers" the host and the plug-ins are the sanitized build's and run as they are.
# Usage (on a display, see run_with_display.sh): cycle_host.sh <hushwell_cycle_host> <VST3|LV2> <bundle> [valgrind|sanitizers]
host="$1"; format="$2"; bundle="$(realpath "$3")"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export HOME="$work/home" APPDATA="$work/appdata"
mkdir -p "$HOME" "$APPDATA"
rounds=3
checker="valgrind -q --error-exitcode=9"
[ "${4:-valgrind}" = sanitizers ] && checker=""
$checker "$host" "$format" "$bundle" "$rounds" >"$work/run.log" 2>&1
code=$?
cat "$work/run.log"
[ "$code" -eq 0 ] || { echo "FAIL: the $format host ended with $code"; exit 1; }
dtors="$(cat "$APPDATA/Tamo Audio/diag/"*.log | grep -c "processor DTOR")"
[ "$dtors" -ge $((rounds * 2)) ] || { echo "FAIL: $dtors of $((rounds * 2)) deleted instances logged their destruction"; exit 1; }
echo "ok: $format: $rounds rounds and an exit with instances alive, no invalid access or free (${4:-valgrind})"
