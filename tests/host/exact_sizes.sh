#!/bin/sh
# The editor's sizes are exact when hosted as a DAW hosts it (the host checks each size with the
# plug-in, in single precision for the VST3): it opens at the size of its saved scale in both
# formats, from the smallest to the largest and at the menu's sizes, and each of the settings
# menu's four window sizes, picked with the real pointer, gives that size in the VST3 host.
# Usage (on a display): exact_sizes.sh <editor host> <VST3 bundle> <LV2 bundle> <demo-signal tool>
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

# The settings menu, picked with the pointer: its button and its items scale with the editor
# (at 100 % the button is centred at 524, 25; the sizes' items at x 560, y 227, 249, 271, 293).
rm -rf "$APPDATA" "$work/status" "$work/stop"
"$host" VST3 "$vst3" "$work/demo.wav" "$work/status" "$work/stop" >"$work/host.log" 2>&1 &
for _ in $(seq 100); do [ -s "$work/status" ] && break; sleep 0.1; done
scale=1
for pick in "1.25 249" "1.5 271" "2 293" "1 227"; do
    set -- $pick
    button_x=$(awk -v s="$scale" 'BEGIN { printf "%d", 524 * s }'); button_y=$(awk -v s="$scale" 'BEGIN { printf "%d", 25 * s }')
    item_x=$(awk -v s="$scale" 'BEGIN { printf "%d", 560 * s }'); item_y=$(awk -v s="$scale" -v y="$2" 'BEGIN { printf "%d", y * s + 2 }')
    xdotool mousemove "$button_x" "$button_y" click 1
    sleep 0.7
    xdotool mousemove "$item_x" "$item_y" click 1
    expected="$(awk -v s="$1" 'BEGIN { printf "%dx%d", 560 * s + 0.5, 480 * s + 0.5 }')"
    size=""
    for _ in $(seq 30); do
        size="$(sed -n 's/^editor=//p' "$work/status" | tr -d '\r')"
        [ "$size" = "$expected" ] && break
        sleep 0.1
    done
    if [ "$size" = "$expected" ]; then
        echo "ok: the menu's $(awk -v s="$1" 'BEGIN { print s * 100 }') % gives $size"
    else
        echo "FAIL: the menu's $(awk -v s="$1" 'BEGIN { print s * 100 }') % gives ${size:-nothing}, not $expected"
        status=1
    fi
    scale="$1"
done
touch "$work/stop"; wait
exit $status
