#!/bin/sh
# Debian's Ardour with its GUI, on a virtual display with a window manager (openbox), the Dummy
# backend, a private HOME with only the built bundles, and a session whose track holds Hushwell
# as LV2 and as VST3. Ardour is driven as a user drives it: xdotool clicks and types in its
# mixer and in the plug-ins' windows, and Ardour's OSC surface gives the menu actions (export,
# save, quit) and the host's own parameter moves. Each run:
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
export ARDOUR_OSC_PORT=$((20000 + $$ % 20000))

mkdir -p "$top/wm-home"
HOME="$top/wm-home" openbox >"$top/openbox.log" 2>&1 &
wm_pid=$!
sleep 1

osc() { python3 "$here/osc_send.py" "$@"; }
# Every run takes its screenshots; those of the first run, and of any run that fails, are kept
# (with Ardour's log and the plug-in's).
shot() { mkdir -p "$work/shots" && import -window root "$work/shots/$1.png"; }
keep_shots() {
    if [ "$run" -eq 1 ]; then cp "$work/shots/"*.png "$shots/"; fi
    if [ "$outcome" != ok ] || [ "$typing_failures" -gt "$failures_before" ]; then
        mkdir -p "$shots/run$run" && cp "$work/shots/"*.png "$work/ardour.log" "$APPDATA/Tamo Audio/diag/"*.log "$shots/run$run/"
    fi
    return 0
}
# The id of the first visible window whose title matches, waiting up to $2 s (default 20).
window() {
    for _ in $(seq $((${2:-20} * 5))); do
        id="$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1)"
        [ -n "$id" ] && { echo "$id"; return 0; }
        sleep 0.2
    done
    return 1
}
# "x y" of a window's top-left corner on the screen.
corner() { xwininfo -id "$1" | awk '/Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF } END { print x, y }'; }
click() { xdotool mousemove "$1" "$2" click 1; }
# Clicks the value chip of a knob of the plug-in's view at x, y (0 frequency, 1 threshold, 2 range)
# and waits out the double-click time, after which its typing field is open.
open_chip() { click $((x + 176 + 104 * $1)) $((y + 385)); sleep 0.8; }
# A chip open while Ardour moves its parameter through OSC (strip 1, then the plug-in, the control
# and the value as OSC takes them), a screenshot, and Enter on the untouched field.
chip_open_while_ardour_moves() {
    open_chip "$1"
    osc /strip/plugin/parameter 1 "$2" "$3" "$4"; sleep 0.8
    shot "$5"
    xdotool key Return; sleep 0.5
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
    for _ in $(seq 50); do
        window '^t - Ardour$' 1 >/dev/null && return 0
    done
    return 1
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
quit_ardour() {
    osc /access_action Common/Quit
    for _ in $(seq 120); do
        kill -0 "$ardour_pid" 2>/dev/null || break
        # A session with unsaved changes asks first: "Just quit" is the first button.
        sleep 0.5
    done
    if kill -0 "$ardour_pid" 2>/dev/null; then
        stop_ardour
        return 124
    fi
    wait "$ardour_pid"; code=$?; ardour_pid=""
    # Under gdb the status is gdb's own.
    [ "$code" -eq 0 ] && [ -n "$(crash_said)" ] && code=134
    return "$code"
}
# Quick export of the session range; the file is moved aside under the given name. 1 on a hang.
export_session() {
    osc /access_action Main/QuickExport
    dialog="$(window '^Quick Audio Export$' 20)" || return 1
    set -- "$1" $(corner "$dialog")
    click $(($2 + 364)) $(($3 + 116))
    for _ in $(seq 120); do
        [ -s "$session/export/t.wav" ] && ! window '^Quick Audio Export$' 1 >/dev/null && break
        sleep 0.5
    done
    sleep 1
    [ -s "$session/export/t.wav" ] || return 1
    mv "$session/export/t.wav" "$work/$1.wav"
}

# The processors in the mixer strip of the track (the test signal first, then LV2, VST3).
lv2_entry="325 248"
vst3_entry="325 268"
# Opens a processor's context menu (its top-left corner at the pointer) and picks an item: the
# item's row in the menu or, with a second row, that row in the submenu of the first; the submenu's
# separators add the pixels of the third argument.
processor_menu() {
    entry_x="${1% *}"; entry_y="${1#* }"; row="$2"; subrow="${3:-}"; separators="${4:-0}"
    xdotool mousemove "$entry_x" "$entry_y" click 3
    sleep 0.8
    row_y=$((entry_y + 8 + 18 * row))
    xdotool mousemove $((entry_x + 40)) "$row_y"
    sleep 0.8
    if [ -n "$subrow" ]; then
        xdotool mousemove $((entry_x + 260)) "$row_y"
        sleep 0.3
        xdotool mousemove $((entry_x + 260)) $((row_y + 18 * subrow + separators))
        sleep 0.5
    fi
    shot "ardour-menu-$row-$subrow"
    xdotool click 1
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

# Double-clicks a plug-in's entry in the mixer strip ("x y"), moves the window of the format it opens
# to the given left edge, 640 down, and sets x and y to the top-left corner of the plug-in's view.
open_plugin_window() {
    xdotool mousemove $1 click --repeat 2 --delay 80 1
    opened="$(window "Hushwell .*\\[$2\\]" 20)" || { alive "opening the $2's window"; return 1; }
    xdotool windowmove "$opened" "$3" 640
    sleep 1
    set -- $(corner "$opened"); x=$1; y=$(($2 + 34))
}

# The LV2's own panel, then the LV2 through generic controls and the VST3's editor.
typing_in_panels() {
    osc /access_action Common/show-mixer
    sleep 2
    shot "ardour-0-mixer"
    open_plugin_window "$lv2_entry" LV2 20 || return 1
    open_chip 1
    xdotool type --delay 60 -- "-20"; sleep 0.3
    shot "ardour-lv2-1-threshold-typed"
    xdotool key Return; sleep 0.5
    open_chip 0
    xdotool type --delay 60 "7500"
    click $((x + 100)) $((y + 200)); sleep 0.5
    shot "ardour-lv2-2-frequency-closed-by-click"
    # Ardour moves the range while its chip is open (OSC: strip 1, plug-in 2, control 7, after the
    # latency output, the free-wheeling and enable ports, bypass, frequency and threshold; OSC
    # counts the plug-ins and controls from 1 and takes an LV2's plain value).
    chip_open_while_ardour_moves 2 2 7 9 "ardour-lv2-3-range-open-follows-ardour"
    save_session
    expect_saved LV2 Threshold "v == -20" "typing -20 into the LV2's threshold chip and Enter"
    expect_saved LV2 Frequency "v == 7500" "typing 7500 into the LV2's frequency chip and a click elsewhere"
    expect_saved LV2 Range "v == 9" "Enter on the LV2's untouched range chip keeps the value Ardour set while it was open"
    # The range chip open while Ardour loads "Vocals - Male Strong" (17th in the preset submenu).
    open_chip 2
    shot "ardour-lv2-4-range-open"
    processor_menu "$lv2_entry" 0 16 24
    sleep 1
    shot "ardour-lv2-5-after-factory-preset"
    save_session
    expect_saved LV2 Frequency "v == 5200" "Ardour's factory preset set the frequency"
    expect_saved LV2 Threshold "v == -34" "Ardour's factory preset replaced the typed threshold"
    expect_saved LV2 Range "v == 14" "Ardour's factory preset set the range, the open chip applied no stale text"

    # The LV2 through Ardour's generic controls (third item of the menu), in the panel's place.
    processor_menu "$lv2_entry" 2
    generic="$(window 'Hushwell .*\[LV2\]' 20)" || { alive "opening the LV2's generic controls"; return 1; }
    xdotool windowmove "$generic" 20 640

    open_plugin_window "$vst3_entry" VST3 700 || return 1
    open_chip 0
    xdotool type --delay 60 "8k"; sleep 0.3
    shot "ardour-vst3-1-frequency-typed"
    xdotool key Return; sleep 0.5
    open_chip 1
    xdotool type --delay 60 -- "-12"; sleep 0.3
    shot "ardour-vst3-2-threshold-typed"
    click $((x + 100)) $((y + 200)); sleep 0.5
    shot "ardour-vst3-3-threshold-closed-by-click"
    # Typing into the range chip, then a click into Ardour's mixer: the editor loses the keyboard.
    open_chip 2
    xdotool type --delay 60 "6"
    click 700 300; sleep 0.5
    shot "ardour-vst3-4-range-closed-by-focus-loss"
    save_session
    expect_saved VST3 Frequency "v > 0.746 && v < 0.756" "typing 8k into the VST3's frequency chip and Enter"
    expect_saved VST3 Threshold "v > 0.799 && v < 0.801" "typing -12 into the VST3's threshold chip and a click elsewhere"
    expect_saved VST3 Range "v > 0.249 && v < 0.251" "typing 6 into the VST3's range chip and a click into Ardour"
    # Ardour moves the frequency (normalised for a VST3) while its chip is open.
    chip_open_while_ardour_moves 0 3 2 0.3 "ardour-vst3-5-frequency-open-follows-ardour"
    save_session
    expect_saved VST3 Frequency "v > 0.299 && v < 0.301" "Enter on the VST3's untouched frequency chip keeps the value Ardour set while it was open"
    alive "typing into the chips"
}

# "width height" of a window.
size_of_window() { xwininfo -id "$1" | awk '/^  Width/ { w = $NF } /^  Height/ { h = $NF } END { print w, h }'; }
# Picks a size in the settings menu of the plug-in's view at x, y, now at the scale $1 (at 100 % the
# button is centred at 524, 25 of the view; the items at x 560, y 227 (100 %), 249, 271, 293 (200 %)),
# and checks that the window has changed by the view's change, from $3 by $4 pixels.
pick_size() {
    from="$1"; to="$2"; before_w="$3"; before_h="$4"
    item_y=227; [ "$to" = 2 ] && item_y=293
    from_pc=$(awk -v s="$from" 'BEGIN { print s * 100 }'); to_pc=$(awk -v s="$to" 'BEGIN { print s * 100 }')
    want_w=$(awk -v w="$before_w" -v a="$from" -v b="$to" 'BEGIN { printf "%d", w + 560 * (b - a) }')
    want_h=$(awk -v h="$before_h" -v a="$from" -v b="$to" 'BEGIN { printf "%d", h + 480 * (b - a) }')
    # Now and then (seen at 100 % and 200 %, in either format) the click on the settings button
    # opens no menu and the item's click lands on the panel: the size is then picked once more, and
    # that is said.
    for attempt in 1 2; do
        click $((x + $(awk -v s="$from" 'BEGIN { printf "%d", 524 * s }'))) $((y + $(awk -v s="$from" 'BEGIN { printf "%d", 25 * s }')))
        sleep 1
        shot "ardour-sizes-$format-$from_pc-menu"
        click $((x + $(awk -v s="$from" 'BEGIN { printf "%d", 560 * s }'))) \
            $((y + $(awk -v s="$from" -v i="$item_y" 'BEGIN { printf "%d", i * s + 2 }')))
        sleep 2
        shot "ardour-sizes-$format-$from_pc-to-$to_pc"
        set -- $(size_of_window "$opened")
        [ "$1" -eq "$want_w" ] && [ "$2" -eq "$want_h" ] && break
        [ "$attempt" -eq 1 ] && echo "note: the $format's window at $from_pc % is still $1x$2 after picking $to_pc %: picking it again"
    done
    if [ "$1" -eq "$want_w" ] && [ "$2" -eq "$want_h" ]; then
        echo "ok: the $format's window at $from_pc % (${before_w}x$before_h) takes $to_pc % ($1x$2)"
    else
        echo "FAIL: the $format's window at $from_pc % (${before_w}x$before_h) is $1x$2 at $to_pc %, not ${want_w}x$want_h"
        typing_failures=$((typing_failures + 1))
    fi
    width=$1; height=$2
}
# Each plug-in's window opened at a saved 150 % (the size saved for the user), then the settings
# menu's 100 %, 200 % and 100 % again, picked with the pointer: the window changes by the view's
# change each time (280 by 240 pixels from 150 % to 100 %).
sizes_in_windows() {
    osc /access_action Common/show-mixer
    sleep 2
    for format in LV2 VST3; do
        entry="$lv2_entry"
        [ "$format" = VST3 ] && entry="$vst3_entry"
        # The size is saved per user: the first window's 100 % came after the start.
        printf '1.5' >"$APPDATA/Tamo Audio/Hushwell/ui-scale.txt"
        xdotool mousemove $entry click --repeat 2 --delay 80 1
        opened="$(window "Hushwell .*\\[$format\\]" 20)" || { alive "opening the $format's window"; return 1; }
        xdotool windowmove "$opened" 20 20
        sleep 1.5
        shot "ardour-sizes-$format-150"
        set -- $(size_of_window "$opened"); width=$1; height=$2
        set -- $(corner "$opened"); x=$1; y=$(($2 + 34))
        pick_size 1.5 1 "$width" "$height"
        pick_size 1 2 "$width" "$height"
        pick_size 2 1 "$width" "$height"
        alive "choosing sizes in the $format's window" || return 1
        # Out of the way of the mixer strip's entries.
        xdotool windowmove "$opened" 700 660
        sleep 0.5
    done
}

# Export, both deactivated, export again, both reactivated, save, quit; reopen, quit.
user_sequence() {
    export_session export-1 || { alive "the first export" && outcome="hang: the first export"; return; }
    alive "the first export" || return
    osc /strip/plugin/deactivate 1 2
    osc /strip/plugin/deactivate 1 3
    sleep 1
    shot "ardour-seq-1-deactivated"
    export_session export-2 || { alive "the second export" && outcome="hang: the second export"; return; }
    alive "the second export" || return
    osc /strip/plugin/activate 1 2
    osc /strip/plugin/activate 1 3
    sleep 1
    save_session
    quit_ardour; code=$?
    [ "$code" -eq 124 ] && { outcome="hang: quitting"; return; }
    [ "$code" -eq 0 ] || { outcome="crash: quitting ended with status $code"; crash_backtrace; return; }
    start_ardour || { outcome="hang: Ardour's window did not come on reopening"; return; }
    sleep 5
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
    sed -i 's|<Protocol name="Open Sound Control (OSC)" active="0"/>|<Protocol name="Open Sound Control (OSC)" active="1"/>|' "$session/t.ardour"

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
