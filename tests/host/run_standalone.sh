#!/bin/sh
# Starts the Standalone app under Xvfb for a few seconds. It passes when the app is still running
# when the time is up and printed nothing that looks like a failure.
app="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
log="$work/app.log"

HOME="$work/home" xvfb-run -a timeout -s TERM 4 "$app" >"$log" 2>&1
status=$?
cat "$log"
if [ "$status" -ne 124 ]; then
    echo "the app ended on its own with status $status before the time was up"
    exit 1
fi
if grep -Eiq 'assert|segmentation|abort|exception|error' "$log"; then
    echo "the app reported a failure"
    exit 1
fi
echo "the app ran until stopped"
