#!/bin/sh
# Opens the Windows Hushwell.vst3's editor under Wine in a virtual X display and runs a small UI
# Automation client beside it that lists what a screen reader would be given for the editor's
# window. A look at what Wine's UI Automation can do, not part of the tests.
#
#   uia-tree.sh WINDOWS_BUILD_DIR [OUT.txt]
#
# DISPLAY_NUMBER (default 96) picks the virtual display; the Wine prefix is a fresh temporary one.
set -eu

win_dir=$(cd "$1" && pwd)
out=${2:-/dev/stdout}
display=":${DISPLAY_NUMBER:-96}"

wine=$(command -v wine64 || true)
[ -n "$wine" ] || [ ! -x /usr/lib/wine/wine64 ] || wine=/usr/lib/wine/wine64
wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver)
for tool in "$wine" Xvfb xdpyinfo; do
    command -v "$tool" >/dev/null || { echo "uia tree: $tool is missing"; exit 1; }
done

bundle="$win_dir/Hushwell_artefacts/Release/VST3/Hushwell.vst3"
host="$win_dir/tests/windows/programs/hushwell-wine-host.exe"
client="$win_dir/tests/windows/programs/hushwell-wine-uia.exe"
for file in "$bundle/Contents/x86_64-win/Hushwell.vst3" "$host" "$client"; do
    [ -f "$file" ] || { echo "uia tree: $file is missing; build it with \`make windows\`"; exit 1; }
done

work=$(mktemp -d)
WINEPREFIX="$work/prefix"
WINEDEBUG=-all
WINEDLLOVERRIDES="mscoree,mshtml="
DISPLAY=$display
export WINEPREFIX WINEDEBUG WINEDLLOVERRIDES DISPLAY
unset WAYLAND_DISPLAY

Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
host_pid=
cleanup() {
    [ -z "$host_pid" ] || kill "$host_pid" 2>/dev/null || true
    "$wineserver" -k 2>/dev/null || true
    kill "$xvfb" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT INT TERM
. "$(dirname "$0")/../host/editor_status.sh"
xvfb_up() { xdpyinfo >/dev/null 2>&1; }
wait_until 10 xvfb_up || { echo "uia tree: the virtual display did not start"; exit 1; }
"$wine" wineboot --init >/dev/null 2>&1 || true

windows_path() { echo "Z:$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"; }
# The editor's map of its controls tells when it shows them (gui/ControlMap.h).
map="$work/controls"
HUSHWELL_CONTROL_MAP="$(windows_path "$map")"
export HUSHWELL_CONTROL_MAP
: >"$work/host.out"
"$wine" "$host" --editor "$(windows_path "$bundle/Contents/x86_64-win/Hushwell.vst3")" 60 >"$work/host.out" 2>&1 &
host_pid=$!
wait_until 30 shown settings || echo "(the editor's map shows no controls)" >>"$out"
# Wine's automation calls can hang: the client prints as it goes and is stopped after 40 s.
timeout 40 "$wine" "$client" 560 480 20 >"$out" 2>&1 || echo "(the client stopped or was stopped: exit $?)" >>"$out"
