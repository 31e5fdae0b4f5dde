#!/bin/sh
# The Standalone app on a dummy JACK server of this test's own, with a private HOME whose settings
# choose JACK: it is one client, "Hushwell", with two input and two output ports that are connected
# by name; the demo signal played through it equals hushwell-render's output; closing its window
# quits it cleanly and its client goes; so does a SIGTERM.
# Usage (on a display): standalone_jack.sh APP LOOP COMPARE CLOSE RENDERER DEMO
#   LOOP     lv2_jack_file_loop (plays a file into JACK ports and records others)
#   COMPARE  lv2_cycle_host (its compare mode)
#   CLOSE    x11_close_window (asks a window to close as a window manager does)
set -u
app="$1"; loop="$2"; compare="$3"; close_window="$4"; renderer="$5"; demo="$6"
for program in jackd jack_lsp jack_connect jack_disconnect xdotool readelf; do
    command -v "$program" >/dev/null || { echo "FAIL: $program is not installed (scripts/install-deps.sh)"; exit 1; }
done
work="$(mktemp -d)"
jackd_pid=""; app_pid=""
cleanup() {
    stop_dummy_jack "$app_pid"
    wait
    rm -rf "$work"
}
trap cleanup EXIT
. "$(dirname "$0")/../support/dummy_jack.sh"
. "$(dirname "$0")/editor_status.sh"
fail() { echo "FAIL: $*"; echo "--- app:"; cat "$work/app.log" 2>/dev/null; echo "--- ports:"; jack_lsp -c 2>&1; exit 1; }

# JUCE opens libjack only when it looks for JACK devices: the app must start without it.
if readelf -d "$app" | grep -q 'NEEDED.*libjack'; then
    fail "the app links libjack and would not start where JACK is not installed"
fi

export HOME="$work/home" APPDATA="$work/appdata"
mkdir -p "$HOME/.config" "$APPDATA"

start_dummy_jack standalone -C 2 -P 2

# The app's own settings file, as its audio settings dialog leaves it: JACK, with the server's
# "system" ports as input and output, and the input not muted (the app mutes it by default against
# a feedback loop through a microphone).
cat >"$HOME/.config/Hushwell.settings" <<'EOF'
<?xml version="1.0" encoding="UTF-8"?>
<PROPERTIES>
  <VALUE name="audioSetup">
    <DEVICESETUP deviceType="JACK" audioOutputDeviceName="system" audioInputDeviceName="system"/>
  </VALUE>
  <VALUE name="shouldMuteInput" val="0"/>
</PROPERTIES>
EOF

# Our ports, one a line, as "client:port direction".
our_ports() {
    jack_lsp -p | awk '
        /^[^ \t]/ { port = $0; next }
        /properties:/ && port !~ /^system:/ {
            print port, (index($0, "input,") ? "input" : index($0, "output,") ? "output" : "?") }'
}

app_ports="Hushwell:in_1 input
Hushwell:in_2 input
Hushwell:out_1 output
Hushwell:out_2 output"
# The app's ports are the four expected ones (the device scan's short-lived client gone).
ports_as_expected() {
    kill -0 "$app_pid" 2>/dev/null || fail "the app ended before its JACK client came"
    [ "$(our_ports | sort)" = "$app_ports" ]
}
start_app() {
    "$app" >"$work/app.log" 2>&1 &
    app_pid=$!
    wait_until 60 ports_as_expected || true
}

start_app
got=$(our_ports | sort)
[ "$got" = "$app_ports" ] || fail "the app's JACK ports are not one client with stereo in and out: $got"
echo "ok: one JACK client, Hushwell, with in_1, in_2, out_1, out_2"

# A port's latency range in one direction ("capture" or "playback"), as "min max".
latency() {
    jack_lsp -l "$1" | awk -v port="$1" -v want="$2" '
        /^[^ \t]/ { mine = ($0 == port); next }
        mine && index($0, "port " want " latency") { print $6, $7 }'
}
# Nothing of its own: its inputs are as late as the capture ports feeding them, its outputs as early
# as the playback ports they feed (JACK's period on the dummy server).
# The server settles the latencies a moment after the app's ports come (and after the device
# scan's short-lived client has gone): that is waited for.
same_latency() { [ -n "$(latency "$1" "$3")" ] && [ "$(latency "$1" "$3")" = "$(latency "$2" "$3")" ]; }
for channel in 1 2; do
    for pair in "system:capture_$channel Hushwell:in_$channel capture" \
        "system:playback_$channel Hushwell:out_$channel playback"; do
        set -- $pair
        wait_until 5 same_latency "$@" || fail "$2's $3 latency [$(latency "$2" "$3")] is not $1's [$(latency "$1" "$3")]"
    done
done
echo "ok: the app's ports have the server's latency, $(latency Hushwell:out_1 playback) frames, and none of their own"

# Opened on "system", the app has joined its ports to the server's; the file alone shall play in.
for channel in 1 2; do
    jack_lsp -c "Hushwell:in_$channel" | grep -q "system:capture_$channel" \
        || fail "Hushwell:in_$channel is not connected to system:capture_$channel"
    jack_disconnect "system:capture_$channel" "Hushwell:in_$channel" || fail "cannot disconnect Hushwell:in_$channel"
done
echo "ok: the app joined the server's ports; the inputs are disconnected by name"

"$demo" "$work/demo.wav" >/dev/null || fail "no demo signal"
"$renderer" --block 512 "$work/demo.wav" "$work/rendered.wav" >/dev/null || fail "the renderer failed"
# The app restarts its callback from its message thread when its ports are connected: 2 s for that.
record_equal_to "$loop" "$compare" "the app" "$work/demo.wav" "$work/app-out.wav" "$work/rendered.wav" \
    "Hushwell:in_1,Hushwell:in_2" "Hushwell:out_1,Hushwell:out_2" 2000
echo "ok: through the app, in the same JACK cycle, the demo signal equals the renderer's output"

# Closed as a window manager closes it: the app quits with status 0, saves its settings, and its
# client leaves the server.
window=$(xdotool search --pid "$app_pid" --name '^Hushwell$' 2>/dev/null | head -n 1)
[ -n "$window" ] || window=$(xdotool search --name '^Hushwell$' | head -n 1)
[ -n "$window" ] || fail "no window of the app"
"$close_window" "$window" || fail "cannot ask the window to close"
wait_for_exit "$app_pid" 20 "the app did not quit within 20 s of its window being closed"
wait "$app_pid"
status=$?
app_pid=""
[ "$status" -eq 0 ] || fail "the app quit with status $status"
[ -z "$(our_ports)" ] || fail "the app's client is still on the server after it quit: $(our_ports)"
grep -q 'deviceType="JACK"' "$HOME/.config/Hushwell.settings" || fail "the app did not keep JACK in its settings"
if grep -Eiq 'assert|segmentation|abort|exception|error' "$work/app.log"; then
    fail "the app reported a failure"
fi
echo "ok: closing the window quits the app with status 0; its client is gone"

# A SIGTERM (a session's end, kill) ends the app at once; the server drops its client.
start_app
kill -TERM "$app_pid"
wait "$app_pid" 2>/dev/null
app_pid=""
no_ports() { [ -z "$(our_ports)" ]; }
wait_until 10 no_ports || fail "the app's client is still on the server 10 s after a SIGTERM: $(our_ports)"
echo "ok: after a SIGTERM the app's client is gone"
