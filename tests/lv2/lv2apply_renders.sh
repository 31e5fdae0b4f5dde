#!/bin/sh
# lilv's lv2apply, a host that offers no features and connects only audio and control ports,
# renders the demo signal through the built bundle (found by its URI on a private LV2 path); with
# each row's settings on its control ports the result equals hushwell-render's within 1e-5
# (lv2apply writes 24-bit files). lv2bench, which skips plug-ins that require what it lacks, runs
# it too.
# Usage: lv2apply_renders.sh BUNDLE URI COMPARE RENDERER DEMO
#   COMPARE  lv2_cycle_host (its near mode)
set -u
bundle="$(realpath "$1")"; uri="$2"; compare="$3"; renderer="$4"; demo="$5"
for program in lv2apply lv2bench; do
    command -v "$program" >/dev/null || { echo "FAIL: $program is not installed (scripts/install-deps.sh)"; exit 1; }
done
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export HOME="$work/home" APPDATA="$work/appdata" LV2_PATH="$work/home/.lv2"
mkdir -p "$LV2_PATH" "$APPDATA"
cp -r "$bundle" "$LV2_PATH/"

"$demo" "$work/demo.wav" >/dev/null || { echo "FAIL: no demo signal"; exit 1; }
# name | the renderer's settings | lv2apply's | first frame compared
# lv2apply sets its ports after the processor is prepared, so a switch makes its 30 ms crossfade
# first: compared after it. lv2apply runs one frame at a time; so does the renderer here.
while IFS='|' read -r name rendered applied from; do
    # shellcheck disable=SC2086 # the settings are words
    "$renderer" --block 1 $rendered "$work/demo.wav" "$work/$name-rendered.wav" >/dev/null \
        || { echo "FAIL: the renderer failed ($name)"; exit 1; }
    # shellcheck disable=SC2086
    lv2apply $applied -i "$work/demo.wav" -o "$work/$name-applied.wav" "$uri" \
        || { echo "FAIL: lv2apply failed ($name)"; exit 1; }
    "$compare" near "$work/$name-rendered.wav" "$work/$name-applied.wav" 1e-5 "$from" \
        || { echo "FAIL: $name"; exit 1; }
    echo "ok: $name"
done <<ROWS
defaults|||0
settings|--set freq=7500 --set threshold=-40 --set range=18|-c freq 7500 -c threshold -40 -c range 18|0
listen|--set freq=4000 --set listen=1|-c freq 4000 -c listen 1|2048
bypass|--set bypass=1|-c bypass 1|2048
ROWS

benched=$(lv2bench -n 48000 "$uri" 2>&1)
printf '%s\n' "$benched" | grep -q "^[0-9.e-]* $uri\$" || { echo "FAIL: lv2bench did not run it: $benched"; exit 1; }
echo "ok: lv2bench runs it ($benched)"
