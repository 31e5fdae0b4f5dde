#!/bin/sh
# Debian's Ardour, headless (ardour7-lua and ardour7-export, Dummy backend), with a private HOME in
# which only the built LV2 and VST3 bundles are installed (the VST3 indexed by Ardour's own scanner,
# as the GUI does on first start): a fresh session with a stereo track fed by a fixed test signal is
# exported plain, then with Hushwell after the signal, in each format, two of its parameters set
# through Ardour's controls, or a factory preset of the LV2 applied over other settings, or a preset
# saved by Ardour and loaded back after "Default". Ardour's controls read the plug-in's values, and
# each export equals hushwell-render's output for the plain export with the same settings bit for
# bit, and again after the session has been closed and reopened.
# Usage: ardour_export.sh <LV2 bundle> <LV2 URI> <VST3 bundle> <hushwell-render> <lv2_cycle_host>
set -u
lv2="$(realpath "$1")"; uri="$2"; vst3="$(realpath "$3")"; renderer="$4"; compare="$5"
# shellcheck source=tests/ardour/ardour_home.sh
. "$(dirname "$(realpath "$0")")/ardour_home.sh"
# Makes a session, gives it a 3 s session range and exports it as float WAV.
export_session() {
    name="$1"; format="$2"
    HUSHWELL_SESSION_DIR="$work/$name" HUSHWELL_FORMAT="$format" HUSHWELL_LV2_URI="$uri" \
        HUSHWELL_SETTINGS="${3:-}" HUSHWELL_PRESETS="${4:-}" \
        timeout 120 ardour7-lua "$here/make_session.lua" >"$work/$name.log" 2>&1
    grep -q "^ok: session" "$work/$name.log" || { cat "$work/$name.log"; fail "making the $name session"; }
    add_session_range "$work/$name/t.ardour"
    reexport "$name" "$name.wav"
}

# Opens a saved session and exports it. Ardour 7.3's headless export now and then hangs before it
# writes any audio, also for sessions without plug-ins; such a hang is tried again. Anything else,
# such as a crash, fails at once.
killed_instances=0
reexport() {
    for attempt in 1 2 3; do
        timeout 60 ardour7-export -b float -o "$work/$2" "$work/$1" t >>"$work/$1.log" 2>&1
        code=$?
        [ "$code" -eq 0 ] && break
        [ "$code" -eq 124 ] || { cat "$work/$1.log"; fail "exporting $1 ended with $code"; }
        [ "$(stat -c %s "$work/$2" 2>/dev/null || echo 0)" -le 4096 ] || { cat "$work/$1.log"; fail "exporting $1 hung halfway"; }
        echo "Ardour's export of $1 hung before writing audio (attempt $attempt)"
        # The plug-in in the killed process never got to its destruction.
        [ "$1" = plain ] || killed_instances=$((killed_instances + 1))
    done
    [ "$code" -eq 0 ] || { cat "$work/$1.log"; fail "exporting $1 hung three times"; }
    [ -s "$work/$2" ] || fail "exporting $1 wrote nothing"
}

export_session plain none

# name | format | settings through Ardour's controls | Ardour's preset steps after them |
#   the renderer's settings | what Ardour's controls must read at the end (the LV2's ports are
#   plain values, the VST3's normalised: 0.75 and 0.25, exact in both directions)
# A factory preset replaces the settings made before it; a preset Ardour saved comes back after another.
while IFS='|' read -r name format settings presets rendered controls; do
    export_session "$name" "$format" "$settings" "$presets"
    echo "$controls" | tr ';' '\n' | while read -r shown; do
        grep -q "^control: $shown$" "$work/$name.log" || { grep "^control:" "$work/$name.log"; fail "Ardour's $format controls do not read $shown ($name)"; }
    done || exit 1
    echo "ok: Ardour's controls read the $format's parameters ($name)"
    eval "set -- $rendered"
    "$renderer" "$@" "$work/plain.wav" "$work/$name-rendered.wav" >/dev/null || fail "the renderer failed ($name)"
    "$compare" compare "$work/$name.wav" "$work/$name-rendered.wav" || fail "the $name export differs from the renderer's"
    reexport "$name" "$name-reopened.wav"
    "$compare" compare "$work/$name-reopened.wav" "$work/$name-rendered.wav" || fail "the reopened $name session exports otherwise"
    echo "ok: Ardour's export through the $format ($name) equals hushwell-render's, before and after reopening"
done <<EOF
LV2|LV2|Threshold=-15;Range=6||--set threshold=-15 --set range=6|Bypass = 0.0;Frequency = 6000.0;Threshold = -15.0;Range = 6.0;Listen = 0.0
VST3|VST3|Threshold=0.75;Range=0.25||--set threshold=-15 --set range=6|Bypass = 0.0;Threshold = 0.75;Range = 0.25;Listen = 0.0
LV2-factory-preset|LV2|Frequency=8250;Threshold=-42;Range=3|load:Vocals - Male Strong|--preset 'Vocals - Male Strong'|Bypass = 0.0;Frequency = 5200.0;Threshold = -34.0;Range = 14.0;Listen = 0.0
LV2-user-preset|LV2|Frequency=9100;Threshold=-20|save:Hushwell Test Vox;load:Default;load:Hushwell Test Vox|--set freq=9100 --set threshold=-20|Bypass = 0.0;Frequency = 9100.0;Threshold = -20.0;Range = 12.0;Listen = 0.0
EOF

# The plug-in ran: once per instance it logged its creation, and its destruction at the end.
created="$(cat "$APPDATA/Tamo Audio/diag/"*.log | grep -c "processor CTOR")"
destroyed="$(cat "$APPDATA/Tamo Audio/diag/"*.log | grep -c "processor DTOR")"
[ "$created" -ge 4 ] || fail "the plug-in logged $created creations"
[ "$((destroyed + killed_instances))" -eq "$created" ] \
    || fail "$created processors created, $destroyed destroyed, $killed_instances in hung exports"
echo "ok: $created processors created and destroyed"
