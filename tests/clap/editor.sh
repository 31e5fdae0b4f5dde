#!/bin/sh
# The CLAP's editor in our CLAP host's own X11 window (run on a display): it opens at 560 x 480,
# a knob dragged with the pointer reaches the host as gesture begin, values and gesture end (through
# flush; with HUSHWELL_CLAP_PROCESS=1 in the output events of process, the host processing), and
# the settings menu's 150 % asks the host for 840 x 720, which the host's window and the editor
# then have. Screenshots of both sizes go to $HUSHWELL_CLAP_SHOTS when it is set.
#   editor.sh CLAP_HOST PLUGIN.clap
#
# The knob, the settings button and the menu's item are found by id in the map the editor keeps of
# its controls (HUSHWELL_CONTROL_MAP).
#
# For the Windows build under Wine (wine_editor.sh): HUSHWELL_CLAP_RUN names Wine, which gets the
# paths as Z: paths.
host=$1; plugin=$2
work=$(mktemp -d)
trap 'touch "$work/stop"; wait; rm -rf "$work"' EXIT
export HOME="$work" APPDATA="$work/appdata" XDG_STATE_HOME="$work/state"
run=${HUSHWELL_CLAP_RUN:-}
native() { if [ -n "$run" ]; then echo "Z:$1"; else echo "$1"; fi; }
# The editor-driving helpers read the editor's map; the host's own status file is read by host_value.
. "$(dirname "$0")/../host/editor_status.sh"
map="$work/controls-CLAP"
HUSHWELL_CONTROL_MAP="$(native "$work/controls-{format}")"
export HUSHWELL_CONTROL_MAP

status=0
processing=""
[ "${HUSHWELL_CLAP_PROCESS:-0}" != 1 ] || processing=process
$run "$host" editor "$(native "$plugin")" "$(native "$work/status")" "$(native "$work/stop")" $processing >"$work/host.log" 2>&1 &
host_value() { sed -n "s/^$1=//p" "$work/status" 2>/dev/null | tr -d '\r'; }
host_is() { [ "$(host_value "$1")" = "$2" ]; }
wait_for() { wait_until "${3:-6}" host_is "$1" "$2"; } # key expected [seconds]
expect() { # key expected what
    if wait_for "$1" "$2"; then echo "ok: $3 ($1=$2)"; else echo "FAIL: $3 ($1=$(host_value "$1"), not $2)"; status=1; fi
}
# A screenshot of the editor, with the given width; JUCE paints what the map shows on its next frame
# (a short deliberate rest: nothing outside the plug-in tells that it has painted).
shot() {
    [ -n "${HUSHWELL_CLAP_SHOTS:-}" ] || return 0
    sleep 0.3
    set -- "$1" "$2" $(value rect.editor)
    mkdir -p "$HUSHWELL_CLAP_SHOTS" && import -window root -crop "${2:-$5}x$6+$3+$4" "$HUSHWELL_CLAP_SHOTS/$1"
}

wait_for editor 560x480 60 # Wine takes a while to start
expect editor 560x480 "the editor opens at 100 %"
expect window 560x480 "in the host's window of that size"
wait_until 10 shown threshold.dial || { echo "FAIL: the editor's map shows no threshold knob"; status=1; }
# The editor has painted: its place on the screen is no longer the empty window's black (the face
# is light). A drag into an editor still busy with its first paint loses its end now and then.
painted() {
    set -- $(value rect.editor)
    [ $# -eq 4 ] && import -window root -crop "$3x$4+$1+$2" -format '%[fx:mean > 0.3]' info: 2>/dev/null | grep -qx 1
}
wait_until 10 painted || { echo "FAIL: the editor did not paint"; status=1; }
shot clap-editor-100.png

# The threshold knob, dragged up.
drag_on threshold.dial 0 -60
expect begin 1 "the drag's gesture begins at the host"
# Now and then, on a busy machine, the button's release stays queued in the editor's X connection
# until the next X event arrives (the host runs the editor's event loop on its timer): the pointer
# then moves on by a pixel, as a user's hand does, and the end must come with it.
if ! wait_for end 1; then
    xdotool mousemove_relative 1 0
    wait_for end 1 && echo "note: the gesture's end came once the pointer moved on"
fi
expect end 1 "and ends there"
values=$(host_value values)
if [ "${values:-0}" -ge 1 ]; then echo "ok: with $values values between (last: $(host_value last))"; else echo "FAIL: no values"; status=1; fi
case "$(host_value last)" in
    "1228534776 "*) echo "ok: the threshold's id" ;;
    *) echo "FAIL: the last value is not the threshold's: $(host_value last)"; status=1 ;;
esac

# The settings menu's 150 %; Wine can be slow to show the menu, or take a first click only to
# activate the window: the button is clicked again until the menu shows.
item="150 %"
for _ in 1 2 3; do
    click_on settings
    wait_until 5 menu_open "$item" && break
done
menu_open "$item" || fail "the settings menu did not open (no menu.$item in the editor's map)"
# The editor and the menu beside it.
set -- $(value "rect.menu.$item") $(value rect.editor)
shot clap-settings-menu.png $(($1 + $3 + 8 - $5))
# Wine may take a click only to activate the menu's window: the item is clicked until the editor
# has the size (JUCE's menus take no click in their first 250 ms: the pointer rests on it first).
for _ in 1 2 3 4 5; do
    point_at "menu.$item"; sleep 0.5; xdotool click 1
    wait_for editor 840x720 2 && break
done
expect editor 840x720 "the settings menu's 150 % resizes the editor"
expect window 840x720 "and the host's window, which it asked"
editor_at() { set -- $(value rect.editor); [ "$3x$4" = 840x720 ]; }
wait_until 5 editor_at
shot clap-editor-150.png

touch "$work/stop"
wait
if tr -d '\r' <"$work/host.log" | grep -q " 0 failed$"; then echo "ok: the host's own checks pass"; else status=1; fi
cat "$work/host.log"
exit $status
