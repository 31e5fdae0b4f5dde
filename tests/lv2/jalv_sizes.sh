#!/bin/sh
# jalv.gtk3 with the LV2's own panel, on a virtual display with a window manager (openbox) and a
# dummy JACK server of its own: opened at a saved size of 150 %, the settings menu's 100 %, 200 %
# and 100 % again, picked with the real pointer, make the panel and jalv's window that size (jalv's
# window is the panel plus the menu bar above it, if any). The settings button and the menu's items
# are found by id in the map the panel keeps of its controls (HUSHWELL_CONTROL_MAP). Screenshots of
# each size go into the given folder.
# Usage (on a display, see tests/support/run_with_display.sh): jalv_sizes.sh BUNDLE URI SHOTS
set -u
bundle="$(realpath "$1")"; uri="$2"; shots="$3"
for program in jalv.gtk3 jackd jack_lsp openbox xdotool xwininfo import; do
    command -v "$program" >/dev/null || { echo "FAIL: $program is not installed (scripts/install-deps.sh)"; exit 1; }
done
work="$(mktemp -d)"
jackd_pid=""; jalv_pid=""; wm_pid=""
cleanup() {
    stop_dummy_jack "$jalv_pid"
    [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null
    wait
    rm -rf "$work"
}
trap cleanup EXIT
. "$(dirname "$0")/../support/dummy_jack.sh"
. "$(dirname "$0")/../host/editor_status.sh"
fail() { echo "FAIL: $*"; echo "--- jalv:"; cat "$work/jalv.log" 2>/dev/null; echo "--- map:"; cat "$work/status" 2>/dev/null; exit 1; }

export HOME="$work/home" APPDATA="$work/appdata"
mkdir -p "$HOME/.lv2" "$APPDATA/Tamo Audio/Hushwell" "$shots"
cp -r "$bundle" "$HOME/.lv2/"
export LV2_PATH="$HOME/.lv2"
# The panel's controls on the screen, by id (the editor-driving helpers read it as "status").
export HUSHWELL_CONTROL_MAP="$work/status"
printf '1.5' >"$APPDATA/Tamo Audio/Hushwell/ui-scale.txt"

HOME="$work/wm-home" openbox >"$work/openbox.log" 2>&1 &
wm_pid=$!
start_dummy_jack sizes
jalv.gtk3 -n hushwell-sizes "$uri" >"$work/jalv.log" 2>&1 &
jalv_pid=$!

# "width height x y" of a window, x and y on the screen.
geometry() {
    xwininfo -id "$1" 2>/dev/null | awk '/Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF }
        /^  Width/ { w = $NF } /^  Height/ { h = $NF } END { print w, h, x, y }'
}
# The panel: the window of the given size that JUCE made in jalv (GTK names its windows' class).
panel_of_size() {
    for id in $(xdotool search --pid "$jalv_pid" 2>/dev/null); do
        set -- $(geometry "$id")
        [ "$1x$2" = "$want" ] && ! xprop -id "$id" WM_CLASS | grep -q '"' && { echo "$id"; return 0; }
    done
    return 1
}
# jalv's own window: the one the window manager manages (it alone has WM_STATE).
jalv_window() {
    for id in $(xdotool search --onlyvisible --pid "$jalv_pid" 2>/dev/null); do
        xprop -id "$id" WM_STATE 2>/dev/null | grep -q 'window state' && { echo "$id"; return 0; }
    done
    return 1
}
percent() { awk -v s="$1" 'BEGIN { print s * 100 }'; }
size_of() { s="$1"; awk -v s="$s" 'BEGIN { printf "%dx%d", 560 * s + 0.5, 480 * s + 0.5 }'; }

# The panel, into $panel; the map shows the editor at the size wanted.
found_panel() { panel="$(panel_of_size)"; }
map_at() { set -- $(value rect.editor); [ $# -eq 4 ] && [ "$3x$4" = "$want" ]; }
# JUCE paints what the map shows on its next frame: a short rest before a screenshot (a deliberate
# wait; nothing outside the plug-in tells that it has painted).
shot() { sleep 0.3; import -window root "$shots/$1"; }

want="$(size_of 1.5)"
panel=""
wait_until 20 found_panel || fail "jalv did not open the panel at $want"
top="$(jalv_window)" || fail "jalv's window was not found"
wait_until 10 map_at || fail "the panel's map does not show it at $want"
echo "ok: the panel opens at $want"
shot jalv-150.png

# The settings menu's sizes, picked with the pointer at the places the panel's map gives. A click
# that a busy window missed opens no menu: the button is clicked once more.
scale=1.5
for next in 1 2 1; do
    item="$(percent "$next") %"
    opened=""
    for _ in 1 2; do
        click_on settings
        wait_until 5 menu_open "$item" && { opened=1; break; }
    done
    [ -n "$opened" ] || fail "the settings menu did not open (no menu.$item in the panel's map)"
    pick_menu_item "$item"
    want="$(size_of "$next")"
    sized() {
        set -- $(geometry "$panel"); got="$1x$2"; panel_y=$4
        set -- $(geometry "$top"); window="$1x$(($2 - (panel_y - $4)))"
        [ "$got" = "$want" ] && [ "$window" = "$want" ]
    }
    wait_until 10 sized
    wait_until 5 map_at || true
    shot "jalv-$(percent "$scale")-to-$(percent "$next").png"
    [ "$got" = "$want" ] || fail "from $scale to $next the panel is $got, not $want"
    [ "$window" = "$want" ] || fail "from $scale to $next jalv's window holds $window, not $want"
    echo "ok: from $(percent "$scale") % to $(percent "$next") % the panel and jalv's window are $want"
    scale="$next"
done
kill -0 "$jalv_pid" 2>/dev/null || fail "jalv ended"
echo "all passed"
