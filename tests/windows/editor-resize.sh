#!/bin/sh
# The Windows editor under Wine, in a host window that follows the editor's size, driven with the
# real pointer on a virtual X display (run_with_display.sh):
#   menu    125 % picked from the settings menu gives a 700x600 editor and window, with the gear
#           button scaled to its place and still opening the menu there;
#   corner  dragging the resize corner by 140, 120 gives a 700x600 editor, and the window with it.
# Controls are found in the host's status file (tests/host/editor_status.sh).
#   editor-resize.sh WINDOWS_BUILD_DIR menu|corner [SCREENSHOT.png]
set -eu
win_dir=$(cd "$1" && pwd)
mode=$2
shot=${3:-}

wine=$(command -v wine64 || true)
[ -n "$wine" ] || [ ! -x /usr/lib/wine/wine64 ] || wine=/usr/lib/wine/wine64
[ -n "$wine" ] || { echo "Wine editor: wine64 is not installed (scripts/install-deps.sh installs it): FAILED"; exit 1; }
wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver64)
bundle="$win_dir/Hushwell_artefacts/Release/VST3/Hushwell.vst3"
host="$win_dir/tests/windows/programs/hushwell-wine-host.exe"
for file in "$bundle/Contents/x86_64-win/Hushwell.vst3" "$host"; do
    [ -f "$file" ] || { echo "Wine editor: $file is missing; build it with \`make windows\`: FAILED"; exit 1; }
done

work=$(mktemp -d)
WINEPREFIX="$win_dir/wineprefix"
WINEDEBUG=-all
# No menus, desktop entries or file types added to the user's home (winemenubuilder).
WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
export WINEPREFIX WINEDEBUG WINEDLLOVERRIDES
unset WAYLAND_DISPLAY
# The prefix is shared with Windows.UnderWine and the other editor test (one at a time: a ctest lock).
# A wineserver one of them left, in its few seconds' linger, keeps its services and desktop, made for
# another display or none: a host started on it waits about 10 s for its desktop, as long again to
# quit, and may get no clicks. End it before and after.
end_wineserver() { "$wineserver" -k 2>/dev/null || true; "$wineserver" -w 2>/dev/null || true; }
end_wineserver
[ -f "$WINEPREFIX/system.reg" ] || "$wine" wineboot --init >/dev/null 2>&1 || true
# Each run starts at the base size, and leaves no scale saved for the next program in the prefix.
forget_scale() { rm -rf "$WINEPREFIX"/drive_c/users/*/AppData/Roaming/"Tamo Audio"; }
forget_scale
trap 'touch "$work/stop"; wait; rm -rf "$work"; forget_scale; end_wineserver' EXIT

windows_path() { echo "Z:$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"; }
set +e
. "$(dirname "$0")/../host/editor_status.sh"
# In a Wine desktop window of the display's size, at its top-left corner, so screen places are the
# same for Wine and X: Wine then keeps track of the active window itself, which its menus need
# (without it, a click on an item of the settings menu never reaches the menu).
"$wine" explorer /desktop=hushwell-editor,1600x1200 "$host" --drive "$(windows_path "$bundle/Contents/x86_64-win/Hushwell.vst3")" \
    "$(windows_path "$work/status")" "$(windows_path "$work/stop")" >"$work/host.log" 2>&1 &

# The status lines are the window's and the editor's sizes and rectangles; a rectangle relative to
# the window is "x y w h" less the window's place.
wait_until 60 shown settings || fail "the host did not show the editor"
expect_is editor 560x480 "the editor opens at its base size"
in_window() {
    set -- $(value window) $(value "rect.$1")
    echo $(($5 - $1)) $(($6 - $2)) $7 $8
}
window_size() { value window | awk '{ print $3 "x" $4 }'; }
# Under Wine the first click on a window that is not active only activates it: click the gear until
# the menu shows.
menu_shows() { shown "menu.$1"; }
open_menu() {
    for _ in 1 2 3; do
        click_on settings
        wait_until 3 menu_shows "125 %" && return 0
    done
    fail "clicking the gear opened no settings menu"
}

case "$mode" in
menu)
    gear_before="$(in_window settings)"
    open_menu
    pick_menu_item "125 %"
    expect_is editor 700x600 "125 % from the settings menu gives a 700x600 editor"
    window_is() { [ "$(window_size)" = "$1" ]; }
    wait_until 5 window_is 700x600 || fail "the host window is $(window_size), not 700x600: the editor is clipped"
    echo "ok: the host window follows it ($(window_size))"
    # The gear's place scales with the editor, to a pixel (once the map has followed the editor).
    gear_scaled() {
        echo "$gear_before $(in_window settings)" | awk 'NF == 8 {
            for (i = 1; i <= 4; ++i) if (($(i + 4) - 1.25 * $i) ^ 2 > 2.25) exit 1; exit 0 } { exit 1 }'
    }
    wait_until 5 gear_scaled || fail "the gear is at $(in_window settings) in the window, not 1.25 x $gear_before"
    gear_after="$(in_window settings)"
    echo "ok: the gear moved from $gear_before to $gear_after in the window"
    # And is reachable there: it opens the menu again, which Escape closes.
    open_menu
    echo "ok: the gear at its new place opens the settings menu"
    xdotool key Escape
    ;;
corner)
    drag_on resize-corner 140 120
    # 140 by 120 keeps the editor's proportions: the drag ends at 125 %.
    expect_is editor 700x600 "dragging the corner by 140, 120 grows the editor"
    follows() { [ "$(window_size)" = "$(value editor)" ]; }
    wait_until 5 follows || fail "the host window is $(window_size), the editor $(value editor)"
    echo "ok: the host window follows it ($(window_size))"
    # The map follows the editor a little later than the host's own lines.
    corner_at_end() {
        set -- $(in_window resize-corner) $(value editor | tr x ' ')
        [ $# -eq 6 ] && [ $(($1 + $3)) -le "$5" ] && [ $(($2 + $4)) -le "$6" ] && [ "$1" -gt $(($5 - 40)) ] &&
            [ "$2" -gt $(($6 - 40)) ]
    }
    wait_until 5 corner_at_end ||
        fail "the corner is at $(in_window resize-corner) in a $(value editor) editor, not in its bottom-right corner"
    set -- $(in_window resize-corner)
    echo "ok: the corner is at the editor's new bottom-right corner ($1 $2)"
    ;;
*) fail "unknown mode $mode" ;;
esac
if [ -n "$shot" ]; then
    mkdir -p "$(dirname "$shot")"
    set -- $(value window)
    import -window root -crop "$3x$4+$1+$2" +repage "$shot"
fi
touch "$work/stop"
wait
trap - EXIT
rm -rf "$work"
forget_scale
end_wineserver
echo "all passed"
