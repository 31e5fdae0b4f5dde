#!/bin/sh
# Debian's Ardour with its GUI, on a virtual display with a window manager (openbox), the Dummy
# backend, a private HOME with only the built bundles, and a session whose track holds Hushwell
# as LV2 and as VST3. Ardour is driven as a user drives it: xdotool clicks and types in its
# mixer and in the plug-ins' windows, and Ardour's OSC surface gives the menu actions (export,
# save, quit) and the host's own parameter moves. Each run:
# Hushwell's controls are found by id in the map each format's editor keeps (HUSHWELL_CONTROL_MAP,
# one file per format); Ardour's own widgets are found from its windows. Each run:
#   1. the LV2 with its own panel: typing into the threshold chip and Enter, into the frequency
#      chip and a click elsewhere on the panel; a chip open while Ardour moves its parameter
#      follows it (Enter on it keeps Ardour's value), and one open while Ardour loads a factory
#      preset shows the preset's value;
#   2. the LV2 through Ardour's generic controls, the VST3's editor: typing "8k" into the frequency
#      chip and Enter, "-12" into the threshold chip and a click elsewhere on the panel, "6" into
#      the range chip and a click into Ardour's mixer (the editor loses the keyboard); a chip
#      open while Ardour moves its parameter follows it, and Enter on it keeps Ardour's value;
#   3. the session saved, its values read back from the session file;
#   4. export, both plug-ins deactivated, export again, both reactivated, save, quit; the session
#      reopened, quit again.
# A crash (Ardour ends by a signal or says so in its log) and a hang (an export, a window or the
# quit that does not come) are counted apart; a failed typing check is counted too. Any of them
# fails the test. The screenshots of the first run stay in the screenshot folder, those of a
# failing run in run<N>/ there.
# Usage (on a display, see tests/support/run_with_display.sh):
#   ardour_gui.sh <LV2 bundle> <LV2 URI> <VST3 bundle> <screenshot folder> [runs]
# The number of runs may also come as HUSHWELL_ARDOUR_GUI_RUNS (default 1); with
# HUSHWELL_ARDOUR_GUI_TYPING_ONLY set a run ends after the typing, with HUSHWELL_ARDOUR_GUI_SIZES set
# a run opens each plug-in's window at a saved 150 %, picks the settings menu's 100 %, 200 % and
# 100 % there and checks that the window takes each size (then quits), with
# HUSHWELL_ARDOUR_GUI_WITHOUT_PLUGIN set the session holds no Hushwell and only the sequence runs,
# with HUSHWELL_ARDOUR_GDB set Ardour runs under gdb, which writes every thread's stack into the
# kept log on a crash. A crash otherwise leaves a core, whose stacks are kept beside the log.
set -u
lv2="$(realpath "$1")"; uri="$2"; vst3="$(realpath "$3")"; shots="$4"
runs="${5:-${HUSHWELL_ARDOUR_GUI_RUNS:-1}}"
# shellcheck source=tests/ardour/ardour_home.sh
. "$(dirname "$(realpath "$0")")/ardour_home.sh"
# shellcheck source=tests/host/editor_status.sh
. "$here/../host/editor_status.sh"
# The map of the format whose window is driven ($map, set by use_map), shown with a failure.
fail() { echo "FAIL: $*"; [ -n "${map:-}" ] && cat "$map" 2>/dev/null; exit 1; }
for tool in ardour openbox xdotool xwininfo import python3 gdb; do
    command -v "$tool" >/dev/null || fail "$tool is missing (scripts/install-deps.sh)"
done
mkdir -p "$shots"
# Every run gets its own HOME in a folder of its own in here.
top="$work"
# Ends Ardour at once (under gdb: Ardour, then gdb).
stop_ardour() {
    [ -n "${ardour_pid:-}" ] || return 0
    pkill -9 -P "$ardour_pid" 2>/dev/null
    kill -9 "$ardour_pid" 2>/dev/null
    wait "$ardour_pid" 2>/dev/null
    ardour_pid=""
}
cleanup() {
    stop_ardour
    [ -n "${wm_pid:-}" ] && kill "$wm_pid" 2>/dev/null
    [ -n "${KEEP_WORK:-}" ] || rm -rf "$top"
}
trap cleanup EXIT
export ARDOUR_OSC_PORT=$((20000 + $$ % 20000)) ARDOUR_OSC_REPLY_PORT=$((20000 + ($$ + 1) % 20000))

mkdir -p "$top/wm-home"
HOME="$top/wm-home" openbox >"$top/openbox.log" 2>&1 &
wm_pid=$!
wm_running() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
wait_until 10 wm_running || fail "openbox did not start"

osc() { python3 "$here/osc_send.py" "$@"; }
# Every run takes its screenshots; those of the first run, and of any run that fails, are kept
# (with Ardour's log and the plug-in's).
# JUCE paints a change on its next frame, after the map has it: a short rest first (a deliberate
# wait; nothing outside the plug-in tells that it has painted).
shot() { sleep 0.2; mkdir -p "$work/shots" && import -window root "$work/shots/$1.png"; }
keep_shots() {
    if [ "$run" -eq 1 ]; then cp "$work/shots/"*.png "$shots/"; fi
    if [ "$outcome" != ok ] || [ "$typing_failures" -gt "$failures_before" ]; then
        mkdir -p "$shots/run$run" && cp "$work/shots/"*.png "$work/ardour.log" "$APPDATA/Tamo Audio/diag/"*.log "$shots/run$run/"
    fi
    return 0
}
# The id of the first visible window whose title matches, waiting up to $2 s (default 20).
visible() { id="$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1)"; [ -n "$id" ]; }
window() { wait_until "${2:-20}" visible "$1" && echo "$id"; }
# "x y" of a window's top-left corner on the screen, and "x y w h".
corner() { xwininfo -id "$1" | awk '/Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF } END { print x, y }'; }
geometry() {
    xwininfo -id "$1" 2>/dev/null | awk '/Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF }
        /^  Width/ { w = $NF } /^  Height/ { h = $NF } END { print x, y, w, h }'
}
click() { xdotool mousemove "$1" "$2" click 1; }
# A place in Ardour's main window, from its top-left corner. Ardour draws its mixer's widgets in
# that one window, with no windows of their own to find: the processor entries and an empty spot
# of the mixer are where its layout puts them, relative to the window.
in_ardour() { set -- $(corner "$main") "$1" "$2"; echo $(($1 + $3)) $(($2 + $4)); }

# Hushwell's controls by id, in the map of the format's editor (LV2 or VST3).
use_map() { use="$1"; map="$work/controls-$1"; }
# Counts a failed check of the typing or the sizes.
check_failed() { echo "FAIL: $*"; typing_failures=$((typing_failures + 1)); }
field_open() { shown "$1.chip.field"; }
# A click on a value chip (freq, threshold, range) opens its typing field once the double-click
# interval is over.
open_chip() { click_on "$1.chip"; wait_until 5 field_open "$1" || check_failed "clicking the $use $1 chip opened no field"; }
# Waits for the open field to hold a text (as typed, or as Ardour set it: a part of it).
field_holds() { is "value.$1.chip.field" "$2"; }
field_shows() { has_text "$1.chip.field" "$2"; }
type_into() {
    xdotool type --delay 60 -- "$2"
    wait_until 5 field_holds "$1" "$2" || check_failed "the $use $1 field holds \"$(value "value.$1.chip.field")\", not the typed \"$2\""
}
closed() { wait_until 5 not field_open "$1" || check_failed "the $use $1 field stayed open after $2"; }
# A chip open while Ardour moves its parameter through OSC (strip 1, then the plug-in, the control
# and the value as OSC takes them): the field shows a text with the new value; a screenshot, and
# Enter on the untouched field.
chip_open_while_ardour_moves() {
    open_chip "$1"
    osc /strip/plugin/parameter 1 "$2" "$3" "$4"
    wait_until 5 field_shows "$1" "$5" || check_failed "the open $use $1 field shows \"$(value "value.$1.chip.field")\", not Ardour's $5"
    shot "$6"
    xdotool key Return
    closed "$1" Enter
}

# The session's parameter values as saved: "<format> <name> <value>" lines (LV2 first on the track).
saved_values() {
    awk '/<Processor .*type="lv2"/ { f = "LV2" } /<Processor .*type="vst3"/ { f = "VST3" }
         /<Controllable name=/ && f != "" {
             match ($0, /name="[^"]*"/); n = substr ($0, RSTART + 6, RLENGTH - 7)
             match ($0, / value="[^"]*"/); v = substr ($0, RSTART + 8, RLENGTH - 9)
             print f, n, v }
         /<\/Processor>/ { f = "" }' "$session/t.ardour"
}
# Checks a saved value against an awk condition on v.
expect_saved() {
    v="$(saved_values | awk -v f="$1" -v n="$2" '$1 == f && $2 == n { print $3; exit }')"
    if [ -n "$v" ] && awk -v v="$v" "BEGIN { exit !($3) }"; then
        echo "ok: $4 ($1 $2 = $v)"
    else
        echo "FAIL: $4 ($1 $2 = ${v:-missing}, wanted $3)"
        typing_failures=$((typing_failures + 1))
    fi
}
save_session() {
    osc /access_action Common/Save
    # A session with unsaved changes has a "*" before its name in the title.
    window '^t - Ardour$' 50 >/dev/null
}

# Starts Ardour on the session and waits for its main window; 1 when it does not come.
start_ardour() {
    if [ -n "${HUSHWELL_ARDOUR_GDB:-}" ]; then
        # As Ardour's start script runs it, but under gdb, which prints every thread's stack
        # into the log when the program is stopped by a signal of a crash.
        GTK_PATH=/etc/ardour7 LD_LIBRARY_PATH=/usr/lib/ardour7 ARDOUR_DATA_PATH=/usr/share/ardour7 \
            ARDOUR_CONFIG_PATH=/etc/ardour7 ARDOUR_DLL_PATH=/usr/lib/ardour7 ARDOUR_SELF=ardour \
            VAMP_PATH=/usr/lib/ardour7/vamp \
            gdb -batch -nx -ex 'set pagination off' -ex 'handle all nostop noprint pass' \
                -ex 'handle SIGSEGV SIGABRT SIGBUS SIGFPE SIGILL stop print nopass' \
                -ex run -ex 'thread apply all bt' \
                --args "$(sed -n 's/^exec $DEBUGGER \([^ ]*\) .*/\1/p' "$(command -v ardour)")" \
                -n -a "$session/t.ardour" >>"$work/ardour.log" 2>&1 &
    else
        # A crash leaves its core in the run's folder, for crash_backtrace.
        (ulimit -c unlimited; cd "$work" && exec ardour -n -a "$session/t.ardour" >>"$work/ardour.log" 2>&1) &
    fi
    ardour_pid=$!
    main="$(window ' - Ardour$' 60)" || return 1
    xdotool windowmove "$main" 0 0
    # The session was made by the headless tool, whose dummy device differs from this one.
    if changed="$(window '^Ardour$' 3)" && xwininfo -id "$changed" | grep -q 'Width: [3-5][0-9][0-9]'; then
        xdotool key --window "$changed" Return
    fi
    return 0
}
# Asks Ardour to quit and waits up to 60 s; the exit status, 124 for a hang.
ardour_running() { kill -0 "$ardour_pid" 2>/dev/null; }
quit_ardour() {
    osc /access_action Common/Quit
    wait_until 60 not ardour_running
    if ardour_running; then
        stop_ardour
        return 124
    fi
    wait "$ardour_pid"; code=$?; ardour_pid=""
    # Under gdb the status is gdb's own.
    [ "$code" -eq 0 ] && [ -n "$(crash_said)" ] && code=134
    return "$code"
}
# Quick export of the session range; the file is moved aside under the given name. 1 on a hang.
exported() { [ -s "$session/export/t.wav" ] && ! visible '^Quick Audio Export$'; }
export_session() {
    osc /access_action Main/QuickExport
    dialog="$(window '^Quick Audio Export$' 20)" || return 1
    # Its Export button, where the dialog's layout puts it in its window.
    set -- "$1" $(corner "$dialog")
    click $(($2 + 364)) $(($3 + 116))
    wait_until 60 exported || return 1
    mv "$session/export/t.wav" "$work/$1.wav"
}

# The processors in the mixer strip of the track (the test signal first, then LV2, VST3), "x y" on
# the screen: the mixer's first strip, in the main window.
lv2_entry() { in_ardour 324 228; }
vst3_entry() { in_ardour 324 248; }
# Ardour's menus are windows of their own, titled "Ardour": "x y w h" of each that shows.
ardour_popups() { for id in $(xdotool search --onlyvisible --name '^Ardour$' 2>/dev/null); do geometry "$id"; done; }
# The menu that opened at the pointer (x, y), into $menu; the submenu right of the menu, into $submenu.
menu_at() { menu="$(ardour_popups | awk -v x="$1" -v y="$2" '$1 <= x && $1 >= x - 8 && $2 <= y && $2 >= y - 8 { print; exit }')"; [ -n "$menu" ]; }
submenu_right_of() { submenu="$(ardour_popups | awk -v r="$1" '$1 >= r - 8 { print; exit }')"; [ -n "$submenu" ]; }
# Opens a processor's context menu and picks an item: the item's row in the menu or, with a second
# row, that row in the submenu of the first; the submenu's separators add the pixels of the fourth
# argument. The rows are found from the menu's window: Ardour's menu items are 18 pixels high.
processor_menu() {
    row="$2"; subrow="${3:-}"; separators="${4:-0}"
    set -- $1; px=$1; py=$2
    xdotool mousemove "$px" "$py" click 3
    wait_until 5 menu_at "$px" "$py" || { check_failed "right-clicking the processor at $px, $py opened no menu"; return 1; }
    set -- $menu
    row_y=$(($2 + 10 + 18 * row))
    xdotool mousemove $(($1 + 40)) "$row_y"
    if [ -n "$subrow" ]; then
        # Along the row into its submenu, which opens beside the menu, then down.
        wait_until 5 submenu_right_of $(($1 + $3)) || { check_failed "row $row of the processor's menu opened no submenu"; return 1; }
        set -- $submenu
        xdotool mousemove $(($1 + 40)) "$row_y" mousemove $(($1 + 40)) $(($2 + 10 + 18 * subrow + separators))
    fi
    shot "ardour-menu-$row-$subrow"
    xdotool click 1
    wait_until 5 not menu_at "$px" "$py" || check_failed "the processor's menu stayed open after a click on its row $row"
}

# The first line of Ardour's log (or gdb's) that tells of a crash.
crash_said() {
    grep -m1 -E 'double free|corrupt|Segmentation|Aborted|terminate called|free\(\)|received signal SIG' "$work/ardour.log"
}
# Every thread's stack from the core a crash left, kept beside the screenshots.
crash_backtrace() {
    cp "$work/ardour.log" "$shots/ardour-crash-run$run.log"
    [ -f "$work/core" ] || return 0
    gdb -batch -nx -ex 'set pagination off' -ex 'info sharedlibrary' -ex 'thread apply all bt' \
        "$(sed -n 's/^exec $DEBUGGER \([^ ]*\) .*/\1/p' "$(command -v ardour)")" "$work/core" \
        >"$shots/ardour-crash-run$run-backtrace.txt" 2>&1
    rm -f "$work/core"
}
# Whether Ardour still runs; when it has ended, outcome says how.
alive() {
    kill -0 "$ardour_pid" 2>/dev/null && return 0
    wait "$ardour_pid"; code=$?; ardour_pid=""
    said="$(crash_said)"
    outcome="crash: Ardour ended during $1 with status $code${said:+ ($said)}"
    crash_backtrace
    return 1
}

# JUCE hears of its window's place on the screen only when that window itself changes, not when
# Ardour moves the plug-in's window around it: the map's rectangles are then off by the move. The
# X server knows where the panel's window is (the window in the plug-in's of the size the map gives
# the editor): map_dx and map_dy are set to the difference. Fails while the map's editor has a size
# no window there has (the map not yet written at a new size).
panel_offset() {
    set -- $(value rect.editor)
    [ $# -eq 4 ] || return 1
    mx=$1; my=$2
    set -- $(xwininfo -tree -id "$opened" 2>/dev/null | awk -v s=" $3x$4+" 'index($0, s) { print $NF; exit }' | tr '+' ' ')
    [ $# -eq 2 ] || return 1
    map_dx=$(($1 - mx)); map_dy=$(($2 - my))
}
# A control's centre on the screen (editor_status.sh's, with the offset; the menus are windows of
# their own, which JUCE places itself).
centre() {
    r="$(rect "$1")" || return 0
    case "$1" in
        menu.*) map_dx=0; map_dy=0 ;;
        *) panel_offset || return 0 ;;
    esac
    echo "$r" | awk -v dx="$map_dx" -v dy="$map_dy" '{ printf "%d %d\n", $1 + dx + $3 / 2, $2 + dy + $4 / 2 }'
}
editor_is() { want="$1"; set -- $(value rect.editor); [ $# -eq 4 ] && [ "$3x$4" = "$want" ]; }
# Opens a plug-in's window from its entry in the mixer strip ("x y"): double-clicks the entry until
# the window of the format comes (the mixer, just asked for, may not be drawn yet: nothing outside
# Ardour tells), moves it to the given left edge and top (640 unless given), and waits for the
# format's map to show the panel there at the size of the given scale (1 unless given; in Ardour
# the VST3's opens smaller and grows right after).
open_plugin_window() {
    use_map "$2"
    opened=""
    for _ in 1 2 3; do
        xdotool mousemove $1 click --repeat 2 --delay 80 1
        opened="$(window "Hushwell .*\\[$2\\]" 5)" && break
        alive "opening the $2's window" || return 1
    done
    [ -n "$opened" ] || return 1
    xdotool windowmove "$opened" "$3" "${4:-640}"
    size="$(awk -v s="${5:-1}" 'BEGIN { printf "%dx%d", 560 * s + 0.5, 480 * s + 0.5 }')"
    wait_until 10 editor_is "$size" || { check_failed "the $2's editor is $(value rect.editor), not $size"; return 1; }
    wait_until 10 panel_offset || { check_failed "the $2's map shows no panel of a size in its window (editor $(value rect.editor))"; return 1; }
}

# The LV2's own panel, then the LV2 through generic controls and the VST3's editor.
typing_in_panels() {
    osc /access_action Common/show-mixer
    open_plugin_window "$(lv2_entry)" LV2 20 || return 1
    shot "ardour-0-mixer"
    open_chip threshold
    type_into threshold "-20"
    shot "ardour-lv2-1-threshold-typed"
    xdotool key Return
    closed threshold Enter
    open_chip freq
    type_into freq 7500
    # A click elsewhere on the panel: on the gain reduction view.
    click_on gr
    closed freq "a click on the panel"
    shot "ardour-lv2-2-frequency-closed-by-click"
    # Ardour moves the range while its chip is open (OSC: strip 1, plug-in 2, control 7, after the
    # latency output, the free-wheeling and enable ports, bypass, frequency and threshold; OSC
    # counts the plug-ins and controls from 1 and takes an LV2's plain value).
    chip_open_while_ardour_moves range 2 7 9 9.0 "ardour-lv2-3-range-open-follows-ardour"
    save_session
    expect_saved LV2 Threshold "v == -20" "typing -20 into the LV2's threshold chip and Enter"
    expect_saved LV2 Frequency "v == 7500" "typing 7500 into the LV2's frequency chip and a click elsewhere"
    expect_saved LV2 Range "v == 9" "Enter on the LV2's untouched range chip keeps the value Ardour set while it was open"
    # The range chip open while Ardour loads "Vocals - Male Strong" (17th in the preset submenu):
    # the open field, or the chip if the preset closed it, shows the preset's 14 dB.
    open_chip range
    shot "ardour-lv2-4-range-open"
    processor_menu "$(lv2_entry)" 0 16 24
    preset_range() { field_shows range 14 || has_text range.chip 14; }
    wait_until 5 preset_range || check_failed "the LV2's range chip shows \"$(value value.range.chip.field)$(value value.range.chip)\", not the preset's 14 dB"
    shot "ardour-lv2-5-after-factory-preset"
    save_session
    expect_saved LV2 Frequency "v == 5200" "Ardour's factory preset set the frequency"
    expect_saved LV2 Threshold "v == -34" "Ardour's factory preset replaced the typed threshold"
    expect_saved LV2 Range "v == 14" "Ardour's factory preset set the range, the open chip applied no stale text"

    # The LV2 through Ardour's generic controls (third item of the menu), in the panel's place.
    processor_menu "$(lv2_entry)" 2
    generic="$(window 'Hushwell .*\[LV2\]' 20)" || { alive "opening the LV2's generic controls"; return 1; }
    xdotool windowmove "$generic" 20 640

    open_plugin_window "$(vst3_entry)" VST3 700 || return 1
    open_chip freq
    type_into freq 8k
    shot "ardour-vst3-1-frequency-typed"
    xdotool key Return
    closed freq Enter
    open_chip threshold
    type_into threshold "-12"
    shot "ardour-vst3-2-threshold-typed"
    click_on gr
    closed threshold "a click on the panel"
    shot "ardour-vst3-3-threshold-closed-by-click"
    # Typing into the range chip, then a click into an empty spot of Ardour's mixer: the editor
    # loses the keyboard.
    open_chip range
    type_into range 6
    click $(in_ardour 699 280)
    closed range "a click into Ardour's mixer"
    shot "ardour-vst3-4-range-closed-by-focus-loss"
    save_session
    expect_saved VST3 Frequency "v > 0.746 && v < 0.756" "typing 8k into the VST3's frequency chip and Enter"
    expect_saved VST3 Threshold "v > 0.799 && v < 0.801" "typing -12 into the VST3's threshold chip and a click elsewhere"
    expect_saved VST3 Range "v > 0.249 && v < 0.251" "typing 6 into the VST3's range chip and a click into Ardour"
    # Ardour moves the frequency (normalised for a VST3) while its chip is open.
    chip_open_while_ardour_moves freq 3 2 0.3 3.2 "ardour-vst3-5-frequency-open-follows-ardour"
    save_session
    expect_saved VST3 Frequency "v > 0.299 && v < 0.301" "Enter on the VST3's untouched frequency chip keeps the value Ardour set while it was open"
    alive "typing into the chips"
}

# "width height" of a window.
size_of_window() { xwininfo -id "$1" | awk '/^  Width/ { w = $NF } /^  Height/ { h = $NF } END { print w, h }'; }
window_is() { [ "$(size_of_window "$opened")" = "$1 $2" ]; }
# Picks a size in the settings menu of the plug-in's view, now at the scale $1, and checks that the
# window has changed by the view's change, from $3 by $4 pixels.
pick_size() {
    from="$1"; to="$2"; before_w="$3"; before_h="$4"
    from_pc=$(awk -v s="$from" 'BEGIN { print s * 100 }'); to_pc=$(awk -v s="$to" 'BEGIN { print s * 100 }')
    want_w=$(awk -v w="$before_w" -v a="$from" -v b="$to" 'BEGIN { printf "%d", w + 560 * (b - a) }')
    want_h=$(awk -v h="$before_h" -v a="$from" -v b="$to" 'BEGIN { printf "%d", h + 480 * (b - a) }')
    # Now and then (seen at 100 % and 200 %, in either format) the click on the settings button
    # opens no menu: the button is then clicked once more, and that is said.
    for attempt in 1 2; do
        click_on settings
        if wait_until 5 menu_open "$to_pc %"; then
            shot "ardour-sizes-$format-$from_pc-menu"
            pick_menu_item "$to_pc %"
            wait_until 5 window_is "$want_w" "$want_h" && break
        fi
        [ "$attempt" -eq 1 ] && echo "note: the $format's window at $from_pc % is $(size_of_window "$opened") after picking $to_pc %: picking it again"
    done
    set -- $(size_of_window "$opened")
    if [ "$1" -eq "$want_w" ] && [ "$2" -eq "$want_h" ]; then
        echo "ok: the $format's window at $from_pc % (${before_w}x$before_h) takes $to_pc % ($1x$2)"
    else
        check_failed "the $format's window at $from_pc % (${before_w}x$before_h) is $1x$2 at $to_pc %, not ${want_w}x$want_h"
    fi
    width=$1; height=$2
    # The next click needs the map at the new size.
    wait_until 5 panel_offset || check_failed "the $format's map shows no panel of its window's size at $to_pc % (editor $(value rect.editor))"
    shot "ardour-sizes-$format-$from_pc-to-$to_pc"
}
scale_saved() { awk -v s="$1" '{ exit !($1 == s) }' "$APPDATA/Tamo Audio/Hushwell/ui-scale.txt" 2>/dev/null; }
# Each plug-in's window opened at a saved 150 % (the size saved for the user), then the settings
# menu's 100 %, 200 % and 100 % again, picked with the pointer: the window changes by the view's
# change each time (280 by 240 pixels from 150 % to 100 %).
sizes_in_windows() {
    osc /access_action Common/show-mixer
    for format in LV2 VST3; do
        entry="$(lv2_entry)"
        [ "$format" = VST3 ] && entry="$(vst3_entry)"
        # The size is saved per user: the first window's 100 % came after the start.
        printf '1.5' >"$APPDATA/Tamo Audio/Hushwell/ui-scale.txt"
        open_plugin_window "$entry" "$format" 20 20 1.5 || return 1
        shot "ardour-sizes-$format-150"
        set -- $(size_of_window "$opened"); width=$1; height=$2
        pick_size 1.5 1 "$width" "$height"
        pick_size 1 2 "$width" "$height"
        pick_size 2 1 "$width" "$height"
        alive "choosing sizes in the $format's window" || return 1
        # The editor saves the size picked last a moment later: that is waited for, so that it
        # does not overwrite the next window's 150 %.
        wait_until 10 scale_saved 1 || check_failed "the $format's editor did not save the 100 % picked last"
        # Out of the way of the mixer strip's entries.
        xdotool windowmove "$opened" 700 660
        wait_until 5 panel_offset || true
    done
}

# Whether Ardour's OSC surface lists both Hushwell plug-ins of the track (2 and 3) as active (1) or
# not (0); it answers with the strip, then the number, name and state of each plug-in.
plugins_are() {
    # A session without Hushwell has no plug-ins to wait for.
    [ "$formats" = none ] && return 0
    osc --reply /strip/plugin/list 1 | awk -v want="$1" 'NR > 1 && (NR - 2) % 3 == 0 { id = $0 }
        NR > 1 && (NR - 2) % 3 == 2 && (id == 2 || id == 3) && $0 == want { n++ } END { exit n != 2 }'
}
# Export, both deactivated, export again, both reactivated, save, quit; reopen, quit.
user_sequence() {
    export_session export-1 || { alive "the first export" && outcome="hang: the first export"; return; }
    alive "the first export" || return
    osc /strip/plugin/deactivate 1 2
    osc /strip/plugin/deactivate 1 3
    wait_until 10 plugins_are 0 || check_failed "Ardour does not report both plug-ins deactivated"
    shot "ardour-seq-1-deactivated"
    export_session export-2 || { alive "the second export" && outcome="hang: the second export"; return; }
    alive "the second export" || return
    osc /strip/plugin/activate 1 2
    osc /strip/plugin/activate 1 3
    wait_until 10 plugins_are 1 || check_failed "Ardour does not report both plug-ins reactivated"
    save_session
    quit_ardour; code=$?
    [ "$code" -eq 124 ] && { outcome="hang: quitting"; return; }
    [ "$code" -eq 0 ] || { outcome="crash: quitting ended with status $code"; crash_backtrace; return; }
    start_ardour || { outcome="hang: Ardour's window did not come on reopening"; return; }
    wait_until 30 plugins_are 1 || check_failed "the reopened session does not list both plug-ins, active"
    shot "ardour-seq-2-reopened"
    alive "reopening" || return
    quit_ardour; code=$?
    [ "$code" -eq 124 ] && { outcome="hang: quitting the reopened session"; return; }
    [ "$code" -eq 0 ] || { outcome="crash: quitting the reopened session ended with status $code"; crash_backtrace; }
}

# Without Hushwell the track holds only the test signal and the sequence alone is run, to tell
# Ardour's own crashes from crashes with the plug-in.
formats="LV2,VST3"
[ -n "${HUSHWELL_ARDOUR_GUI_WITHOUT_PLUGIN:-}" ] && formats=none
crashes=0; hangs=0; typing_failures=0; summary=""
run=1
while [ "$run" -le "$runs" ]; do
    started="$(date +%s)"
    work="$top/run$run"
    session="$work/session"
    install_ardour_home "$work"
    # Each format's editor keeps the map of its controls in a file of its own.
    export HUSHWELL_CONTROL_MAP="$work/controls-{format}"
    config="$HOME/.config/ardour7"
    # A user who has been here before (no welcome wizard, no memory or donation prompts), with
    # the Dummy backend chosen and started on its own, and OSC on a port of this run.
    touch "$config/.a7" "$config/.nevernag"
    printf '<?xml version="1.0" encoding="UTF-8"?>\n<instant>\n  <no-memory-warning/>\n</instant>\n' >"$config/instant.xml"
    cat >"$config/config" <<EOF
<?xml version="1.0" encoding="UTF-8"?>
<Ardour>
  <Config>
    <Option name="hide-dummy-backend" value="0"/>
    <Option name="try-autostart-engine" value="1"/>
    <Option name="osc-port" value="$ARDOUR_OSC_PORT"/>
  </Config>
  <Extra>
    <AudioMIDISetup>
      <EngineStates>
        <State backend="None (Dummy)" driver="Normal Speed" device="Silence" input-device="" output-device="" sample-rate="48000" buffer-size="1024" n-periods="0" input-latency="0" output-latency="0" lm-input="" lm-output="" active="1" use-buffered-io="0" midi-option="1 in, 1 out, Silence" lru="1">
          <MIDIDevices/>
        </State>
      </EngineStates>
    </AudioMIDISetup>
  </Extra>
</Ardour>
EOF
    HUSHWELL_SESSION_DIR="$session" HUSHWELL_FORMAT="$formats" HUSHWELL_LV2_URI="$uri" \
        timeout 120 ardour7-lua "$here/make_session.lua" >"$work/make.log" 2>&1
    grep -q "^ok: session" "$work/make.log" || { cat "$work/make.log"; fail "making the session"; }
    # A session range for the exports, and the OSC surface on.
    add_session_range "$session/t.ardour"
    # It answers questions on a port of this run (one surface for all our messages, as by default).
    sed -i "s|<Protocol name=\"Open Sound Control (OSC)\" active=\"0\"/>|<Protocol name=\"Open Sound Control (OSC)\" active=\"1\" address-only=\"1\" remote-port=\"$ARDOUR_OSC_REPLY_PORT\"/>|" "$session/t.ardour"

    outcome=""; failures_before=$typing_failures
    if [ -n "${HUSHWELL_ARDOUR_GUI_SIZES:-}" ]; then
        mkdir -p "$APPDATA/Tamo Audio/Hushwell"
        printf '1.5' >"$APPDATA/Tamo Audio/Hushwell/ui-scale.txt"
    fi
    if ! start_ardour; then
        outcome="hang: Ardour's window did not come"
    elif [ -n "${HUSHWELL_ARDOUR_GUI_SIZES:-}" ]; then
        if ! sizes_in_windows; then
            [ -n "$outcome" ] || outcome="hang: a plug-in window did not open"
        else
            quit_ardour || outcome="crash or hang: quitting ended with status $?"
        fi
    elif [ "$formats" = none ]; then
        user_sequence
    elif ! typing_in_panels; then
        [ -n "$outcome" ] || outcome="hang: a plug-in window did not open"
    elif [ -n "${HUSHWELL_ARDOUR_GUI_TYPING_ONLY:-}" ]; then
        # Only the typing: the session saved, Ardour quit.
        quit_ardour || outcome="crash or hang: quitting ended with status $?"
    else
        user_sequence
    fi
    [ -n "$outcome" ] || outcome="ok"
    keep_shots
    case "$outcome" in
        crash*) crashes=$((crashes + 1)) ;;
        hang*) hangs=$((hangs + 1)) ;;
    esac
    stop_ardour
    line="run $run: $outcome, $(($(date +%s) - started)) s"
    echo "$line"
    summary="$summary$line
"
    run=$((run + 1))
done

printf '%s' "$summary"
echo "$runs runs: $crashes crashes, $hangs hangs, $typing_failures failed typing or size checks"
[ "$crashes" -eq 0 ] && [ "$hangs" -eq 0 ] && [ "$typing_failures" -eq 0 ] || exit 1
echo "all passed"
