# Sourced by the scripts that drive an editor host (hushwell_editor_host, hushwell-wine-host --drive):
# the caller has `work`, where the host writes its log (host.log) and its status file (status):
# "name=value" lines for the parameters (normalised), editor=WxH, and the plug-in's map of its
# controls, "rect.<id>=x y w h" on the screen and "value.<id>=text" (gui/ControlMap.h). A caller
# that reads the editor's map itself (HUSHWELL_CONTROL_MAP) may name it in `map` instead.
status_file() { echo "${map:-$work/status}"; }
fail() { echo "FAIL: $*"; cat "$work/host.log"; cat "$(status_file)" 2>/dev/null; exit 1; }
value() { sed -n "s/^$1=//p" "$(status_file)" 2>/dev/null | tr -d '\r'; }
# Runs a command until it succeeds, at most $1 seconds by the clock (however long each try takes).
now_ms() { echo $(($(date +%s%N) / 1000000)); }
wait_until() {
    deadline=$(($(now_ms) + $1 * 1000)); shift
    until "$@"; do
        [ "$(now_ms)" -lt "$deadline" ] || return 1
        sleep 0.1
    done
}
# Waits for the host to write its status file twice more, so it shows what happened before the call.
status_time() { stat -c %.9Y "$(status_file)" 2>/dev/null; }
written_since() { [ "$(status_time)" != "$1" ]; }
fresh_status() {
    for _ in 1 2; do wait_until 5 written_since "$(status_time)" || fail "the host stopped writing its status"; done
}
# Waits up to 5 s for a parameter to satisfy an awk condition on v.
holds() { v="$(value "$1")"; [ -n "$v" ] && awk -v v="$v" "BEGIN { exit !($2) }"; }
expect() {
    wait_until 5 holds "$1" "$2" || fail "$3 ($1=$(value "$1"), wanted $2)"
    echo "ok: $3 ($1=$(value "$1"))"
}
# Waits up to 5 s for a status line to equal a text.
is() { [ "$(value "$1")" = "$2" ]; }
expect_is() { wait_until 5 is "$1" "$2" || fail "$3 ($1=$(value "$1"), wanted $2)"; echo "ok: $3 ($2)"; }
# Waits up to 5 s for a control's text to contain a word (in any case).
has_text() { value "value.$1" | grep -qi -- "$2"; }
expect_text() { wait_until 5 has_text "$1" "$2" || fail "$3 (value.$1=$(value "value.$1"))"; echo "ok: $3 ($(value "value.$1"))"; }
# A control's rectangle on the screen, "x y w h", waiting up to 5 s for it to show.
shown() { [ -n "$(value "rect.$1")" ]; }
rect() { wait_until 5 shown "$1" && value "rect.$1"; }
# The centre of a control, "x y".
centre() { rect "$1" | awk '{ printf "%d %d\n", $1 + $3 / 2, $2 + $4 / 2 }'; }
# The pointer to a control's centre; fails when the control is not on screen.
point_at() {
    c="$(centre "$1")"; [ -n "$c" ] || fail "no control $1 on screen"
    xdotool mousemove $c
}
click_on() { point_at "$1"; xdotool click 1; }
double_click_on() { point_at "$1"; xdotool click --repeat 2 --delay 80 1; }
# Drags from a control's centre by dx, dy pixels in steps.
drag_on() {
    c="$(centre "$1")"; [ -n "$c" ] || fail "no control $1 on screen"
    set -- $c "$2" "$3"
    xdotool mousemove "$1" "$2" mousedown 1
    for step in 1 2 4 6 8 10; do
        xdotool mousemove $(($1 + $3 * step / 10)) $(($2 + $4 * step / 10)); sleep 0.05
    done
    xdotool mouseup 1
}
# Picks an item of an open menu: JUCE's menus follow the pointer by a timer and take no click within
# 250 ms of opening, so the pointer rests on the item a while first (a deliberate wait). Under Wine
# a click on a window that is not active may only activate it: then it clicks again.
menu_open() { shown "menu.$1"; }
pick_menu_item() {
    point_at "menu.$1"
    for _ in 1 2 3; do
        sleep 0.5
        xdotool click 1
        wait_until 2 not menu_open "$1" && return 0
    done
    fail "the menu item $1 took no click"
}
not() { ! "$@"; }
