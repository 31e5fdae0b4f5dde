#!/bin/sh
# The hosted VST3 editor by keyboard alone, through a real X server: xdotool gives the editor's
# window the focus, tabs through the whole order (each stop read from the editor's map of its
# controls in the host's status file, and the focus ring found on it in a screenshot), uses a knob's
# keys and the value chip's Enter and Escape, and checks that Space on a focused knob changes nothing
# and that a click on a knob gives it no keyboard focus.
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
key() { xdotool key --delay 60 "$@"; }
shot() { import -window root -crop 560x480+0+0 +repage "$1"; }
# A screenshot once two in a row are the same: the editor has painted what it shows.
same_shots() { shot "$work/a.png"; shot "$1"; cmp -s "$work/a.png" "$1"; }
still_shot() { wait_until 5 same_shots "$1" || fail "the editor kept changing its picture"; }
# Centre of the area where a screenshot differs from the one without focus: "x y", or nothing.
ring_centre() {
    convert "$shots/kbd-0-no-focus.png" "$1" -compose difference -composite -threshold 8% -trim info:- 2>/dev/null |
        sed -n 's/.* \([0-9]*\)x\([0-9]*\) [0-9]*x[0-9]*+\([0-9]*\)+\([0-9]*\).*/\1 \2 \3 \4/p' |
        awk '$1 > 1 && $2 > 1 { printf "%d %d\n", $3 + $1 / 2, $4 + $2 / 2 }'
}
# Waits for the focus on a control, then finds the ring centred on it (on a knob's dial).
expect_ring() {
    expect_is focus "$1" "$2 focuses $1"
    target="$1"; shown "$1.dial" && target="$1.dial"
    c="$(centre "$target")"
    shot "$3"
    ring="$(ring_centre "$3")"
    [ -n "$ring" ] || fail "$2: no focus ring on screen (wanted $1)"
    echo "$ring $c" | awk '{ exit !(($1 - $3) ^ 2 < 36 && ($2 - $4) ^ 2 < 36) }' ||
        fail "$2: the ring is centred at $ring, not on $1 ($c)"
    echo "ok: $2 shows the ring on $1 (centred at $ring)"
}
# The parameters, the editor's size and the focused control.
controls_state() { grep -v '^rect\.\|^value\.\|^checked\.' "$work/status"; }
# None of them changed since `before`, once the host has written its status again.
unchanged() {
    fresh_status
    [ "$(controls_state)" = "$before" ] && return 0
    echo "$before" | diff - "$work/status"
    return 1
}

wait_until 10 shown settings || fail "the host did not start"

# The deepest window of the editor's size is the plug-in's own.
plugin_window="$(xwininfo -root -tree | awk '/ 560x480\+/ { id = $1 } END { print id }')"
[ -n "$plugin_window" ] || fail "no window of the editor's size"
host_window="$(xwininfo -root -tree | awk '/ 560x480\+/ { print $1; exit }')"
# The X focus window: a number, or 1 for the pointer root.
focus_now() { xdotool getwindowfocus -f 2>/dev/null | tail -n 1; }
same_window() { [ -n "$1" ] && [ "$(printf '%d' "$1" 2>/dev/null)" = "$(printf '%d' "$2")" ]; }
same_window "$(focus_now)" "$plugin_window" && fail "the editor took the focus when it opened"
echo "ok: opening the editor took no focus (plug-in window $plugin_window, X focus $(focus_now))"
still_shot "$shots/kbd-0-no-focus.png"

# A click on a knob gives no control the keyboard: the arrows and Space then change nothing.
# (JUCE's X11 window takes the X focus on any click; a JUCE plug-in cannot refuse it on Linux.)
xdotool windowfocus --sync "$host_window"
click_on range.dial
fresh_status
echo "note: after the click the X focus is on window $(focus_now) (plug-in window $plugin_window)"
before="$(controls_state)"
key Up space Right
unchanged || fail "keys after a click on the range knob changed something"
echo "ok: a click on a knob gives it no keyboard focus (Up, Space and Right change nothing)"

# The editor's window gets the keyboard; Tab goes round the controls. The pointer goes off the
# editor first, so that no hover shows.
set -- $(value editor | tr x ' ')
xdotool mousemove $(($1 + 100)) $(($2 + 100))
xdotool windowfocus --sync "$plugin_window"
n=0
for stop in preset-previous preset preset-next slot-a slot-b help settings freq threshold range bypass listen \
    preset-previous; do
    n=$((n + 1))
    key Tab
    expect_ring "$stop" "Tab $n" "$shots/kbd-tab-$n-$stop.png"
done
key shift+Tab
expect_ring listen "Shift+Tab from the first control wraps round and" "$shots/kbd-tab-back.png"

# To the threshold knob (listen -> Tab 9 times), then its keys.
key Tab Tab Tab Tab Tab Tab Tab Tab Tab
expect_is focus threshold "Tab 9 times goes on to the threshold knob"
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

fresh_status
before="$(controls_state)"
key space
unchanged || fail "Space on the focused knob changed something"
echo "ok: Space on a focused knob changes nothing"

# Back to the frequency knob; Enter opens its chip, typed text and Enter apply it, the focus returns.
field_open() { shown freq.chip.field; }
key shift+Tab
expect_is focus freq "Shift+Tab goes back to the frequency knob"
key Return
wait_until 5 field_open || fail "Enter on the knob opened no field"
shot "$shots/kbd-chip-open.png"
xdotool type --delay 60 "8k"
key Return
expect Frequency "v > 0.746 && v < 0.756" "typing 8k into the chip and Enter sets 8 kHz"
expect_is focus freq "the focus is back on the knob after Enter"
key Up
expect Frequency "v > 0.756 && v < 0.766" "and the knob's keys work again"
key Return
wait_until 5 field_open || fail "Enter on the knob opened no field the second time"
xdotool type --delay 60 "3k"
shot "$shots/kbd-chip-typing.png"
key Escape
expect_is focus freq "the focus is back on the knob after Escape"
expect Frequency "v > 0.756 && v < 0.766" "Escape leaves the value alone"
key Down
expect Frequency "v > 0.746 && v < 0.756" "and the knob's keys work again"

# Power and listen by Space and Enter.
key Tab Tab Tab
expect_is focus bypass "three Tabs on reach the power switch"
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
