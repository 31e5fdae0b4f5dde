#!/bin/sh
# End to end through a real X server: the hosted plug-in plays the demo signal while xdotool
# drags the threshold knob, clicks power, listen, B/A and the meter window, and double-clicks
# and types into the value chips; every effect is read back from the host's view of the
# parameters or from a screenshot.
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
# The colour of one screen pixel as "r g b".
pixel() { import -window root -crop "1x1+$1+$2" -depth 8 txt:- | sed -n 's/^0,0: *(\([0-9]*\),\([0-9]*\),\([0-9]*\).*/\1 \2 \3/p'; }
is_clip_red() { pixel 488 71 | awk '{ exit !($1 > 170 && $2 < 140) }'; }
drag() { xdotool mousemove "$1" "$2" mousedown 1; for dy in 5 10 20 30 40 "$3"; do xdotool mousemove "$1" $(($2 - dy)); sleep 0.05; done; xdotool mouseup 1; }
click() { xdotool mousemove "$1" "$2" click 1; }

for _ in $(seq 100); do [ -s "$work/status" ] && break; sleep 0.1; done
[ -s "$work/status" ] || fail "the host did not start"
expect_size() {
    for _ in $(seq 20); do [ "$(value editor | tr -d '\r')" = "$1" ] && { echo "ok: $2 ($1)"; return 0; }; sleep 0.1; done
    fail "$2: the editor is $(value editor), not $1"
}
expect_size 560x480 "the editor opens at its base size"
sleep 3 # a few seconds of history in the gain-reduction window
import -window root "$shots/e2e-1-playing.png"
is_clip_red || fail "the first, louder second lit no clip lamp"
echo "ok: clip lamp lit"

# The threshold knob (centre at 280, 332 in the window at 100 %): drag it up 60 px.
expect Threshold "v > 0.49 && v < 0.51" "threshold at its default"
drag 280 332 60
expect Threshold "v > 0.75" "dragging the threshold knob up raises it"
threshold_a="$(value Threshold)"
import -window root "$shots/e2e-2-threshold.png"

click 280 450
expect Listen "v > 0.5" "clicking listen turns it on"
import -window root "$shots/e2e-3-listen.png"
click 280 450
expect Listen "v < 0.5" "clicking listen again turns it off"

click 33 450
expect Bypass "v > 0.5" "clicking the power switch bypasses"
sleep 0.3
import -window root "$shots/e2e-4-bypassed.png"
click 33 450
expect Bypass "v < 0.5" "clicking it again runs the plug-in"

click 383 25
sleep 0.3
drag 280 332 -50
expect Threshold "v < $threshold_a - 0.1" "slot B takes its own threshold"
import -window root "$shots/e2e-5-slot-b.png"
click 360 25
expect Threshold "v > $threshold_a - 0.001 && v < $threshold_a + 0.001" "slot A brings the first threshold back"

click 506 120
sleep 0.3
is_clip_red && fail "clicking the meter window left the clip lamp lit"
echo "ok: clicking the meter window clears the clip lamp"
import -window root "$shots/e2e-6-meters-cleared.png"

# The value chips below the knobs (frequency, threshold, range at x 176, 280, 384; y 385).
# A double-click resets; the second click must not land in a typing field, so typed keys after
# it change nothing.
xdotool mousemove 280 385 click --repeat 2 --delay 80 1
expect Threshold "v > 0.499 && v < 0.501" "a double-click on the threshold chip resets it"
sleep 0.8
import -window root "$shots/e2e-7-chip-double-click.png"
xdotool type --delay 60 -- "-7"
xdotool key Return
sleep 0.5
expect Threshold "v > 0.499 && v < 0.501" "no typing field opened after the double-click"

# A single click opens the field once the double-click interval has passed; typed text and
# Enter apply.
click 176 385
sleep 0.8
xdotool type --delay 60 "8k"
import -window root "$shots/e2e-8-chip-typing.png"
xdotool key Return
expect Frequency "v > 0.746 && v < 0.756" "typing 8k into the frequency chip and Enter set 8 kHz"

# The host moves the parameter while the field is open: the field shows the new value, and
# Enter on it keeps that value (the old text would bring 8 kHz back).
click 176 385
sleep 0.8
printf 'Frequency=0.3\n' >"$work/status.set.tmp" && mv "$work/status.set.tmp" "$work/status.set"
expect Frequency "v > 0.299 && v < 0.301" "the host moves the frequency while its field is open"
sleep 0.3
import -window root "$shots/e2e-9-chip-follows-host.png"
xdotool key Return
sleep 0.5
expect Frequency "v > 0.299 && v < 0.301" "Enter on the untouched field keeps the host's value exactly"

# The same, edited: the field held the host's 8.0 kHz, not the 3.2 kHz it opened with, when
# " kHz" is taken off its end and "k" typed.
click 176 385
sleep 0.8
printf 'Frequency=0.7513\n' >"$work/status.set.tmp" && mv "$work/status.set.tmp" "$work/status.set"
expect Frequency "v > 0.751 && v < 0.752" "the host moves the frequency again while its field is open"
sleep 0.3
xdotool key End BackSpace BackSpace BackSpace BackSpace
xdotool type --delay 60 "k"
import -window root "$shots/e2e-9b-chip-follows-host-edited.png"
xdotool key Return
expect Frequency "v > 0.746 && v < 0.756" "the field held the host's new value (8.0k applied, not 3.2k)"

# A click elsewhere on the panel closes the field and applies the text.
click 280 385
sleep 0.8
xdotool type --delay 60 -- "-12"
click 100 200
expect Threshold "v > 0.799 && v < 0.801" "typing -12 and clicking elsewhere on the panel set -12 dB"
sleep 0.3
import -window root "$shots/e2e-10-chip-closed-by-click.png"

# So does the plug-in's window losing the keyboard to the host's.
click 384 385
sleep 0.8
xdotool type --delay 60 "6"
host_window="$(xwininfo -root -tree | awk '/ 560x480\+/ { print $1; exit }')"
xdotool windowfocus --sync "$host_window"
expect Range "v > 0.249 && v < 0.251" "typing 6 into the range chip and leaving the window set 6 dB"
sleep 0.3
import -window root "$shots/e2e-11-chip-closed-by-focus-loss.png"

touch "$work/stop"
wait
echo "all passed"
trap - EXIT
rm -rf "$work"
