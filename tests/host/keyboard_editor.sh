#!/bin/sh
# The hosted VST3 editor by keyboard alone, through a real X server: xdotool gives the editor's
# window the focus, tabs through the whole order (each stop found by where the focus ring appears
# in a screenshot), uses a knob's keys and the value chip's Enter and Escape, and checks that Space
# on a focused knob changes nothing and that a click on a knob gives it no keyboard focus.
# The host plays silence, so that only the ring changes the picture.
# Usage (on a display, see run_with_display.sh):
#   keyboard_editor.sh <editor host> <VST3 bundle> <screenshot folder>
host="$1"; bundle="$(realpath "$2")"; shots="$3"
work="$(mktemp -d)"
mkdir -p "$shots"
trap 'touch "$work/stop"; wait; rm -rf "$work"' EXIT

export HOME="$work" APPDATA="$work/appdata"
# One second of 16-bit stereo silence at 48 kHz: a WAV header, then 192000 zero bytes.
printf 'RIFF\044\356\002\000WAVEfmt \020\000\000\000\001\000\002\000\200\273\000\000\000\356\002\000\004\000\020\000data\000\356\002\000' >"$work/silence.wav"
head -c 192000 /dev/zero >>"$work/silence.wav"
"$host" VST3 "$bundle" "$work/silence.wav" "$work/status" "$work/stop" >"$work/host.log" 2>&1 &

. "$(dirname "$0")/editor_status.sh"
key() { xdotool key --delay 60 "$@"; sleep 0.25; }
shot() { import -window root -crop 560x480+0+0 +repage "$1"; }
# Centre of the area where a screenshot differs from the one without focus: "x y", or nothing.
ring_centre() {
    convert "$shots/kbd-0-no-focus.png" "$1" -compose difference -composite -threshold 8% -trim info:- 2>/dev/null |
        sed -n 's/.* \([0-9]*\)x\([0-9]*\) [0-9]*x[0-9]*+\([0-9]*\)+\([0-9]*\).*/\1 \2 \3 \4/p' |
        awk '$1 > 1 && $2 > 1 { printf "%d %d\n", $3 + $1 / 2, $4 + $2 / 2 }'
}

for _ in $(seq 100); do [ -s "$work/status" ] && break; sleep 0.1; done
[ -s "$work/status" ] || fail "the host did not start"
sleep 1.5

# The deepest window of the editor's size is the plug-in's own.
plugin_window="$(xwininfo -root -tree | awk '/ 560x480\+/ { id = $1 } END { print id }')"
[ -n "$plugin_window" ] || fail "no window of the editor's size"
host_window="$(xwininfo -root -tree | awk '/ 560x480\+/ { print $1; exit }')"
# The X focus window: a number, or 1 for the pointer root.
focus_now() { xdotool getwindowfocus -f 2>/dev/null | tail -n 1; }
same_window() { [ -n "$1" ] && [ "$(printf '%d' "$1" 2>/dev/null)" = "$(printf '%d' "$2")" ]; }
same_window "$(focus_now)" "$plugin_window" && fail "the editor took the focus when it opened"
echo "ok: opening the editor took no focus (plug-in window $plugin_window, X focus $(focus_now))"
shot "$shots/kbd-0-no-focus.png"

# A click on a knob gives no control the keyboard: the arrows and Space then change nothing.
# (JUCE's X11 window takes the X focus on any click; a JUCE plug-in cannot refuse it on Linux.)
xdotool windowfocus --sync "$host_window"
xdotool mousemove 384 332 click 1
sleep 0.3
echo "note: after the click the X focus is on window $(focus_now) (plug-in window $plugin_window)"
before="$(cat "$work/status")"
key Up
key space
key Right
[ "$(cat "$work/status")" = "$before" ] || fail "keys after a click on the range knob changed something"
echo "ok: a click on a knob gives it no keyboard focus (Up, Space and Right change nothing)"

# The editor's window gets the keyboard; Tab goes round the controls.
xdotool mousemove 700 700
xdotool windowfocus --sync "$plugin_window"
sleep 0.3
stops="previous-preset:147:24 preset:235:24 next-preset:322:24 slot-a:360:25 slot-b:383:25 help:497:25
settings:524:25 frequency:176:332 threshold:280:332 range:384:332 power:33:450 listen:280:450 previous-preset:147:24"
n=0
for stop in $stops; do
    n=$((n + 1))
    name="${stop%%:*}"; xy="${stop#*:}"; x="${xy%%:*}"; y="${xy#*:}"
    key Tab
    shot "$shots/kbd-tab-$n-$name.png"
    centre="$(ring_centre "$shots/kbd-tab-$n-$name.png")"
    [ -n "$centre" ] || fail "Tab $n: no focus ring on screen (wanted $name)"
    echo "$centre" | awk -v x="$x" -v y="$y" '{ exit !(($1 - x) ^ 2 < 36 && ($2 - y) ^ 2 < 36) }' ||
        fail "Tab $n: the ring is centred at $centre, not on $name ($x $y)"
    echo "ok: Tab $n lands on $name (ring centred at $centre)"
done
key shift+Tab
shot "$shots/kbd-tab-back.png"
centre="$(ring_centre "$shots/kbd-tab-back.png")"
echo "$centre" | awk '{ exit !(($1 - 280) ^ 2 < 36 && ($2 - 450) ^ 2 < 36) }' || fail "Shift+Tab from the first control did not wrap to listen ($centre)"
echo "ok: Shift+Tab wraps round to listen"

# To the threshold knob (listen -> Tab 9 times), then its keys.
key Tab Tab Tab Tab Tab Tab Tab Tab Tab
expect Threshold "v > 0.499 && v < 0.501" "threshold at its default"
key Up
expect Threshold "v > 0.509 && v < 0.511" "Up raises the threshold by 1 %"
key Page_Up
expect Threshold "v > 0.609 && v < 0.611" "Page Up raises it by 10 %"
key shift+Down
expect Threshold "v > 0.6085 && v < 0.6095" "Shift+Down lowers it by 0.1 %"
key End
expect Threshold "v > 0.9999" "End goes to the maximum"
key Home
expect Threshold "v < 0.0001" "Home goes to the minimum"
key Delete
expect Threshold "v > 0.499 && v < 0.501" "Delete resets to the default"
shot "$shots/kbd-threshold.png"

before="$(cat "$work/status")"
key space
sleep 0.3
[ "$(cat "$work/status")" = "$before" ] || fail "Space on the focused knob changed something"
echo "ok: Space on a focused knob changes nothing"

# Back to the frequency knob; Enter opens its chip, typed text and Enter apply it, the focus returns.
key shift+Tab
key Return
shot "$shots/kbd-chip-open.png"
xdotool type --delay 60 "8k"
key Return
expect Frequency "v > 0.746 && v < 0.756" "typing 8k into the chip and Enter sets 8 kHz"
key Up
expect Frequency "v > 0.756 && v < 0.766" "the focus is back on the knob after Enter"
key Return
xdotool type --delay 60 "3k"
shot "$shots/kbd-chip-typing.png"
key Escape
expect Frequency "v > 0.756 && v < 0.766" "Escape leaves the value alone"
key Down
expect Frequency "v > 0.746 && v < 0.756" "the focus is back on the knob after Escape"

# Power and listen by Space and Enter.
key Tab Tab Tab
key space
expect Bypass "v > 0.5" "Space on the power switch bypasses"
key space
expect Bypass "v < 0.5" "Space again runs the plug-in"
key Tab Return
expect Listen "v > 0.5" "Enter on listen turns it on"
shot "$shots/kbd-listen.png"

touch "$work/stop"
wait
echo "all passed"
trap - EXIT
rm -rf "$work"
