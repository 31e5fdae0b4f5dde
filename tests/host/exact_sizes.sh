#!/bin/sh
# The editor's sizes are exact when hosted as a DAW hosts it (the host checks each size with the
# plug-in, in single precision for the VST3): it opens at the size of its saved scale in both
# formats, from the smallest to the largest and at the menu's sizes, and each of the settings
# menu's four window sizes, picked with the real pointer, gives that size in the VST3 host.
# Controls are found by their ids in the host's status file (editor_status.sh).
# Usage (on a display): exact_sizes.sh <editor host> <VST3 bundle> <LV2 bundle> <demo-signal tool>
host="$1"; vst3="$(realpath "$2")"; lv2="$(realpath "$3")"; demo="$4"
work="$(mktemp -d)"
trap 'touch "$work/stop"; wait; rm -rf "$work"' EXIT
export HOME="$work" APPDATA="$work/appdata"
. "$(dirname "$0")/editor_status.sh"
"$demo" "$work/demo.wav" >/dev/null || { echo "no demo signal"; exit 1; }

status=0
for scale in 0.75 0.8 1.0 1.25 1.5 2.0; do
    expected="$(awk -v s="$scale" 'BEGIN { printf "%dx%d", 560 * s + 0.5, 480 * s + 0.5 }')"
    for format in VST3 LV2; do
        bundle="$vst3"; [ "$format" = LV2 ] && bundle="$lv2"
        rm -rf "$APPDATA" "$work/status" "$work/status.controls" "$work/stop"
        mkdir -p "$APPDATA/Tamo Audio/Hushwell"
        printf '%s' "$scale" >"$APPDATA/Tamo Audio/Hushwell/ui-scale.txt"
        "$host" "$format" "$bundle" "$work/demo.wav" "$work/status" "$work/stop" >"$work/host.log" 2>&1 &
        # The host's size check comes after the window is shown: wait for the size expected, and
        # then for two more writes of the status, in case the host changes it again.
        wait_until 10 shown settings
        wait_until 3 is editor "$expected" && fresh_status
        size="$(value editor)"
        touch "$work/stop"; wait
        if [ "$size" = "$expected" ]; then
            echo "ok: $format at a saved scale of $scale opens at $size"
        else
            echo "FAIL: $format at a saved scale of $scale opens at ${size:-nothing}, not $expected"; cat "$work/host.log"
            status=1
        fi
    done
done

# The settings menu, picked with the pointer at the places the editor's map of its controls gives.
rm -rf "$APPDATA" "$work/status" "$work/status.controls" "$work/stop"
"$host" VST3 "$vst3" "$work/demo.wav" "$work/status" "$work/stop" >"$work/host.log" 2>&1 &
wait_until 10 shown settings || fail "the host did not show the editor"
for pick in 1.25 1.5 2 1; do
    percent="$(awk -v s="$pick" 'BEGIN { print s * 100 }')"
    click_on settings
    wait_until 5 menu_open "$percent %" || fail "clicking the gear opened no menu"
    pick_menu_item "$percent %"
    expected="$(awk -v s="$pick" 'BEGIN { printf "%dx%d", 560 * s + 0.5, 480 * s + 0.5 }')"
    if wait_until 3 is editor "$expected"; then
        fresh_status # the control map, written by the plug-in, follows the size a little later
        echo "ok: the menu's $percent % gives $expected"
    else
        echo "FAIL: the menu's $percent % gives $(value editor), not $expected"
        status=1
    fi
done
touch "$work/stop"; wait
exit $status
