#!/bin/sh
# The CLAP's editor in our CLAP host's own X11 window (run on a display): it opens at 560 x 480,
# a knob dragged with the pointer reaches the host as gesture begin, values and gesture end (through
# flush; with HUSHWELL_CLAP_PROCESS=1 in the output events of process, the host processing), and
# the settings menu's 150 % asks the host for 840 x 720, which the host's window and the editor
# then have. Screenshots of both sizes go to $HUSHWELL_CLAP_SHOTS when it is set.
#   editor.sh CLAP_HOST PLUGIN.clap
#
# For the Windows build under Wine (wine_editor.sh): HUSHWELL_CLAP_RUN names Wine, which gets the
# paths as Z: paths, and HUSHWELL_CLAP_ORIGIN "X Y" where the host's window has its client area.
host=$1; plugin=$2
work=$(mktemp -d)
trap 'touch "$work/stop"; wait; rm -rf "$work"' EXIT
export HOME="$work" APPDATA="$work/appdata" XDG_STATE_HOME="$work/state"
run=${HUSHWELL_CLAP_RUN:-}
set -- ${HUSHWELL_CLAP_ORIGIN:-0 0}
ox=$1; oy=$2
native() { if [ -n "$run" ]; then echo "Z:$1"; else echo "$1"; fi; }
at() { echo $(($1 + ox)) $(($2 + oy)); } # a point of the editor at 100 %, on the screen

status=0
processing=""
[ "${HUSHWELL_CLAP_PROCESS:-0}" != 1 ] || processing=process
$run "$host" editor "$(native "$plugin")" "$(native "$work/status")" "$(native "$work/stop")" $processing >"$work/host.log" 2>&1 &
value() { sed -n "s/^$1=//p" "$work/status" 2>/dev/null | tr -d '\r'; }
wait_for() { # key expected [tenths of a second]
    for _ in $(seq "${3:-60}"); do [ "$(value "$1")" = "$2" ] && return 0; sleep 0.1; done
    return 1
}
expect() { # key expected what
    if wait_for "$1" "$2"; then echo "ok: $3 ($1=$2)"; else echo "FAIL: $3 ($1=$(value "$1"), not $2)"; status=1; fi
}
shot() { [ -n "${HUSHWELL_CLAP_SHOTS:-}" ] && mkdir -p "$HUSHWELL_CLAP_SHOTS" && import -window root -crop "$2" "$HUSHWELL_CLAP_SHOTS/$1"; }

wait_for editor 560x480 600 # Wine takes a while to start
expect editor 560x480 "the editor opens at 100 %"
expect window 560x480 "in the host's window of that size"
sleep 1 # painted
shot clap-editor-100.png "560x480+$ox+$oy"

# The threshold knob (centre at 280, 332 at 100 %), dragged up.
xdotool mousemove $(at 280 332) mousedown 1
for dy in 5 10 20 30 40 60; do xdotool mousemove $(at 280 $((332 - dy))); sleep 0.05; done
xdotool mouseup 1
expect begin 1 "the drag's gesture begins at the host"
expect end 1 "and ends there"
values=$(value values)
if [ "${values:-0}" -ge 1 ]; then echo "ok: with $values values between (last: $(value last))"; else echo "FAIL: no values"; status=1; fi
case "$(value last)" in
    "1228534776 "*) echo "ok: the threshold's id" ;;
    *) echo "FAIL: the last value is not the threshold's: $(value last)"; status=1 ;;
esac

# The settings menu (its button at 524, 25; the 150 % item at 560, 271); Wine can be slow to show it.
xdotool mousemove $(at 524 25) click 1
sleep 1
shot clap-settings-menu.png "780x480+$ox+$oy"
for _ in 1 2 3 4 5; do # the item lies beside the editor: a click there before the menu is up hits nothing
    xdotool mousemove $(at 560 273) click 1
    wait_for editor 840x720 20 && break
done
expect editor 840x720 "the settings menu's 150 % resizes the editor"
expect window 840x720 "and the host's window, which it asked"
sleep 1
shot clap-editor-150.png "840x720+$ox+$oy"

touch "$work/stop"
wait
if tr -d '\r' <"$work/host.log" | grep -q " 0 failed$"; then echo "ok: the host's own checks pass"; else status=1; fi
cat "$work/host.log"
exit $status
