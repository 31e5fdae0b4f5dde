#!/bin/sh
# Debian's Ardour, headless (ardour7-lua and ardour7-export, Dummy backend), with a private HOME in
# which only the built LV2 bundle is installed: a fresh session with a stereo track fed by a fixed
# test signal is exported plain, then with Hushwell's LV2 after the signal, two of its parameters
# set through Ardour's controls. Ardour's controls read the plug-in's values, and the export equals
# hushwell-render's output for the plain export with the same settings bit for bit, and again after
# the session has been closed and reopened. (The VST3 is not part of it: headless ardour7-export never finished
# exporting a session with it.)
# Usage: ardour_export.sh <LV2 bundle> <LV2 URI> <hushwell-render> <lv2_cycle_host>
set -u
lv2="$(realpath "$1")"; uri="$2"; renderer="$3"; compare="$4"
here="$(dirname "$(realpath "$0")")"
for tool in ardour7-lua ardour7-export; do
    command -v "$tool" >/dev/null || { echo "FAIL: $tool is missing: install Ardour (scripts/install-deps.sh)"; exit 1; }
done
work="$(mktemp -d)"
trap '[ -n "${KEEP_WORK:-}" ] || rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

export HOME="$work/home" APPDATA="$work/appdata"
mkdir -p "$HOME/.lv2" "$HOME/.config/ardour7/scripts" "$APPDATA"
cp -r "$lv2" "$HOME/.lv2/"
cp "$here/hushwell_test_signal.lua" "$HOME/.config/ardour7/scripts/"
export LV2_PATH="$HOME/.lv2"
# Makes a session, gives it a 3 s session range and exports it as float WAV.
# ardour7-lua offers no call that sets the session range, so the saved session file gets it.
export_session() {
    name="$1"; format="$2"
    HUSHWELL_SESSION_DIR="$work/$name" HUSHWELL_FORMAT="$format" HUSHWELL_LV2_URI="$uri" \
        timeout 120 ardour7-lua "$here/make_session.lua" >"$work/$name.log" 2>&1
    grep -q "^ok: session" "$work/$name.log" || { cat "$work/$name.log"; fail "making the $format session"; }
    sed -i 's|  <Locations/>|  <Locations>\n    <Location id="900001" name="session" start="a0" end="a846720000" flags="IsSessionRange" locked="0" timestamp="1" cue="0"/>\n  </Locations>|' \
        "$work/$name/t.ardour"
    grep -q 'flags="IsSessionRange"' "$work/$name/t.ardour" || fail "no session range in the $format session"
    reexport "$name" "$name.wav"
}

# Opens a saved session and exports it.
reexport() {
    timeout 120 ardour7-export -b float -o "$work/$2" "$work/$1" t >>"$work/$1.log" 2>&1 || { cat "$work/$1.log"; fail "exporting $1"; }
    [ -s "$work/$2" ] || fail "exporting $1 wrote nothing"
}

export_session plain none
"$renderer" --set threshold=-15 --set range=6 "$work/plain.wav" "$work/rendered.wav" >/dev/null || fail "the renderer failed"

export_session LV2 LV2
for shown in "Bypass = 0.0" "Frequency = 6000.0" "Threshold = -15.0" "Range = 6.0" "Listen = 0.0"; do
    grep -q "^control: $shown$" "$work/LV2.log" || { grep "^control:" "$work/LV2.log"; fail "Ardour's controls do not read $shown"; }
done
echo "ok: Ardour's controls read the plug-in's parameters"
"$compare" compare "$work/LV2.wav" "$work/rendered.wav" || fail "the LV2 export differs from the renderer's"
reexport LV2 LV2-reopened.wav
"$compare" compare "$work/LV2-reopened.wav" "$work/rendered.wav" || fail "the reopened session exports otherwise"
echo "ok: Ardour's export through the LV2 equals hushwell-render's, before and after reopening"

# The plug-in ran: once per instance it logged its creation, and its destruction at the end.
created="$(cat "$APPDATA/Tamo Audio/diag/"*.log | grep -c "processor CTOR")"
destroyed="$(cat "$APPDATA/Tamo Audio/diag/"*.log | grep -c "processor DTOR")"
[ "$created" -ge 2 ] || fail "the plug-in logged $created creations"
[ "$destroyed" -eq "$created" ] || fail "$created processors created, $destroyed destroyed"
echo "ok: $created processors created and destroyed"
