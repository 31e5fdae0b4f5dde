#!/bin/sh
# End to end through a real X server: the hosted plug-in plays the demo signal while xdotool
# drags the threshold knob, clicks power, listen, B/A and the meter window, and double-clicks
# and types into the value chips, all found by their ids in the host's status file; every effect
# is read back from the host's view of the parameters or the editor's map of its controls.
# Usage (on a display, see run_with_display.sh):
#   drive_editor.sh <editor host> <VST3 bundle> <demo-signal tool> <screenshot folder>
host="$1"; bundle="$(realpath "$2")"; demo="$3"; shots="$4"
work="$(mktemp -d)"
mkdir -p "$shots"
trap 'touch "$work/stop"; wait; rm -rf "$work"' EXIT

export HOME="$work" APPDATA="$work/appdata"
"$demo" "$work/demo.wav" >/dev/null || { echo "no demo signal"; exit 1; }
"$host" VST3 "$bundle" "$work/demo.wav" "$work/status" "$work/stop" >"$work/host.log" 2>&1 &

. "$(dirname "$0")/editor_status.sh"
# Controls are found by their ids in the status file (gui/ControlMap.h).
field_open() { shown "$1.chip.field"; }
field_closed() { ! shown "$1.chip.field"; }
# A single click on a value chip opens its typing field once the double-click interval is over.
open_field() { click_on "$1.chip"; wait_until 5 field_open "$1" || fail "clicking the $1 chip opened no field"; }
close_field() { xdotool key Return; wait_until 5 field_closed "$1" || fail "Enter left the $1 field open"; }
host_moves() { printf '%s\n' "$1" >"$work/status.set.tmp" && mv "$work/status.set.tmp" "$work/status.set"; }

wait_until 10 shown threshold.dial || fail "the host did not show the editor"
expect_is editor 560x480 "the editor opens at its base size"
expect_text input-level clip "the first, louder second lights the input clip lamp"
import -window root "$shots/e2e-1-playing.png"

expect Threshold "v > 0.49 && v < 0.51" "threshold at its default"
drag_on threshold.dial 0 -60
expect Threshold "v > 0.75" "dragging the threshold knob up raises it"
fresh_status
threshold_a="$(value Threshold)"
import -window root "$shots/e2e-2-threshold.png"

click_on listen
expect Listen "v > 0.5" "clicking listen turns it on"
import -window root "$shots/e2e-3-listen.png"
click_on listen
expect Listen "v < 0.5" "clicking listen again turns it off"

click_on bypass
expect Bypass "v > 0.5" "clicking the power switch bypasses"
import -window root "$shots/e2e-4-bypassed.png"
click_on bypass
expect Bypass "v < 0.5" "clicking it again runs the plug-in"

click_on slot-b
expect_is checked.slot-b 1 "clicking B chooses slot B"
drag_on threshold.dial 0 50
expect Threshold "v < $threshold_a - 0.1" "slot B takes its own threshold"
import -window root "$shots/e2e-5-slot-b.png"
click_on slot-a
expect Threshold "v > $threshold_a - 0.001 && v < $threshold_a + 0.001" "slot A brings the first threshold back"

click_on meters
no_clip() { ! has_text input-level clip && ! has_text output-level clip; }
wait_until 5 no_clip || fail "clicking the meter window left a clip lamp lit ($(value value.input-level), $(value value.output-level))"
echo "ok: clicking the meter window clears the clip lamps"
import -window root "$shots/e2e-6-meters-cleared.png"

# A double-click on a value chip resets; the second click must not open a typing field, so typed
# keys after it change nothing. The field would open when the double-click interval is over: that
# is waited out.
double_click_on threshold.chip
expect Threshold "v > 0.499 && v < 0.501" "a double-click on the threshold chip resets it"
sleep 0.8
field_closed threshold || fail "a typing field opened after the double-click"
echo "ok: no typing field opened after the double-click"
import -window root "$shots/e2e-7-chip-double-click.png"
xdotool type --delay 60 -- "-7"
xdotool key Return
expect Threshold "v > 0.499 && v < 0.501" "the keys typed after it changed nothing"

# A single click opens the field; typed text and Enter apply.
open_field freq
xdotool type --delay 60 "8k"
import -window root "$shots/e2e-8-chip-typing.png"
close_field freq
expect Frequency "v > 0.746 && v < 0.756" "typing 8k into the frequency chip and Enter set 8 kHz"

# The host moves the parameter while the field is open: the field shows the new value, and
# Enter on it keeps that value (the old text would bring 8 kHz back).
open_field freq
host_moves Frequency=0.3
expect Frequency "v > 0.299 && v < 0.301" "the host moves the frequency while its field is open"
expect_text freq.chip.field 3.2 "the open field shows the host's value"
import -window root "$shots/e2e-9-chip-follows-host.png"
close_field freq
expect Frequency "v > 0.299 && v < 0.301" "Enter on the untouched field keeps the host's value exactly"

# The same, edited: the field held the host's 8.0 kHz, not the 3.2 kHz it opened with, when
# " kHz" is taken off its end and "k" typed.
open_field freq
host_moves Frequency=0.7513
expect Frequency "v > 0.751 && v < 0.752" "the host moves the frequency again while its field is open"
expect_text freq.chip.field 8.0 "the open field shows the host's new value"
xdotool key End BackSpace BackSpace BackSpace BackSpace
xdotool type --delay 60 "k"
import -window root "$shots/e2e-9b-chip-follows-host-edited.png"
close_field freq
expect Frequency "v > 0.746 && v < 0.756" "the field held the host's new value (8.0k applied, not 3.2k)"

# A click elsewhere on the panel closes the field and applies the text.
open_field threshold
xdotool type --delay 60 -- "-12"
click_on gr
expect Threshold "v > 0.799 && v < 0.801" "typing -12 and clicking elsewhere on the panel set -12 dB"
import -window root "$shots/e2e-10-chip-closed-by-click.png"

# So does the plug-in's window losing the keyboard to the host's.
open_field range
xdotool type --delay 60 "6"
host_window="$(xwininfo -root -tree | awk '/ 560x480\+/ { print $1; exit }')"
xdotool windowfocus --sync "$host_window"
expect Range "v > 0.249 && v < 0.251" "typing 6 into the range chip and leaving the window set 6 dB"
import -window root "$shots/e2e-11-chip-closed-by-focus-loss.png"

touch "$work/stop"
wait
echo "all passed"
trap - EXIT
rm -rf "$work"
