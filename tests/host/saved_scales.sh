#!/bin/sh
# The editor opens at exactly the size of its saved scale, hosted as a DAW hosts it: both formats,
# the smallest and largest scales and the menu's sizes (the host checks each size with the
# plug-in, in single precision for the VST3).
# Usage (on a display): saved_scales.sh <editor host> <VST3 bundle> <LV2 bundle> <demo-signal tool>
host="$1"; vst3="$(realpath "$2")"; lv2="$(realpath "$3")"; demo="$4"
work="$(mktemp -d)"
trap 'touch "$work/stop"; wait; rm -rf "$work"' EXIT
export HOME="$work" APPDATA="$work/appdata"
"$demo" "$work/demo.wav" >/dev/null || { echo "no demo signal"; exit 1; }

status=0
for scale in 0.75 0.8 1.0 1.25 1.5 2.0; do
    expected="$(awk -v s="$scale" 'BEGIN { printf "%dx%d", 560 * s + 0.5, 480 * s + 0.5 }')"
    for format in VST3 LV2; do
        bundle="$vst3"; [ "$format" = LV2 ] && bundle="$lv2"
        rm -rf "$APPDATA" "$work/status" "$work/stop"
        mkdir -p "$APPDATA/Tamo Audio/Hushwell"
        printf '%s' "$scale" >"$APPDATA/Tamo Audio/Hushwell/ui-scale.txt"
        "$host" "$format" "$bundle" "$work/demo.wav" "$work/status" "$work/stop" >"$work/host.log" 2>&1 &
        for _ in $(seq 100); do [ -s "$work/status" ] && break; sleep 0.1; done
        sleep 0.5 # the host's size check comes after the window is shown
        size="$(sed -n 's/^editor=//p' "$work/status" | tr -d '\r')"
        touch "$work/stop"; wait
        if [ "$size" = "$expected" ]; then
            echo "ok: $format at a saved scale of $scale opens at $size"
        else
            echo "FAIL: $format at a saved scale of $scale opens at ${size:-nothing}, not $expected"; cat "$work/host.log"
            status=1
        fi
    done
done
exit $status
