#!/bin/sh
# Opens the Windows Hushwell.vst3's editor under Wine in a virtual X display, with the demo signal
# playing and the "Vocals - Female Strong" preset chosen with two clicks, and saves a screenshot of
# it. A one-off look (it needs Xvfb and xdotool), not part of the tests.
#
#   editor-screenshot.sh WINDOWS_BUILD_DIR LINUX_DEMO_SIGNAL OUT.png
#
# DISPLAY_NUMBER (default 95) picks the virtual display.
set -eu

win_dir=$(cd "$1" && pwd)
demo_signal=$2
out=$3
display=":${DISPLAY_NUMBER:-95}"

wine=$(command -v wine64 || true)
[ -n "$wine" ] || [ ! -x /usr/lib/wine/wine64 ] || wine=/usr/lib/wine/wine64
for tool in "$wine" Xvfb xdotool import convert; do
    command -v "$tool" >/dev/null || { echo "editor screenshot: $tool is missing"; exit 1; }
done

bundle="$win_dir/Hushwell_artefacts/Release/VST3/Hushwell.vst3"
host="$win_dir/tests/windows/programs/hushwell-wine-host.exe"
for file in "$bundle/Contents/x86_64-win/Hushwell.vst3" "$host"; do
    [ -f "$file" ] || { echo "editor screenshot: $file is missing; build it with \`make windows\`"; exit 1; }
done

WINEPREFIX="$win_dir/wineprefix"
WINEDEBUG=-all
# No menus, desktop entries or file types added to the user's home (winemenubuilder).
WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
DISPLAY=$display
export WINEPREFIX WINEDEBUG WINEDLLOVERRIDES DISPLAY
unset WAYLAND_DISPLAY

work=$(mktemp -d)
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
host_pid=
cleanup() {
    [ -z "$host_pid" ] || kill "$host_pid" 2>/dev/null || true
    kill "$xvfb" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT INT TERM
sleep 2

[ -f "$WINEPREFIX/system.reg" ] || "$wine" wineboot --init >/dev/null 2>&1 || true

windows_path() { echo "Z:$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"; }
"$demo_signal" "$work/demo.wav"

: >"$work/host.out"
# Twenty seconds: long enough for Wine to start, the clicks and a full gain-reduction history.
"$wine" "$host" --editor "$(windows_path "$bundle/Contents/x86_64-win/Hushwell.vst3")" 20 \
    "$(windows_path "$work/demo.wav")" >"$work/host.out" 2>&1 &
host_pid=$!

bounds=
for _ in $(seq 60); do
    bounds=$(sed -n 's/^editor \([0-9]*\)x\([0-9]*\) at \(-*[0-9]*\),\(-*[0-9]*\).*/\1 \2 \3 \4/p' "$work/host.out")
    [ -z "$bounds" ] || break
    kill -0 "$host_pid" 2>/dev/null || break
    sleep 0.5
done
if [ -z "$bounds" ]; then
    echo "editor screenshot: the host did not open the editor:"
    cat "$work/host.out"
    exit 1
fi
set -- $bounds
width=$1 height=$2 x=$3 y=$4
echo "editor ${width}x${height} at $x,$y"

# The preset bar's next-preset arrow: Wine takes the first click to activate the window, the next
# two step Default -> Vocals - Female Soft -> Vocals - Female Strong.
sleep 2
for _ in 1 2 3; do
    xdotool mousemove $((x + 322)) $((y + 24)) click 1
    sleep 1
done
# Park the pointer outside the window so no hover shows, and let the history fill.
xdotool mousemove 1200 1000
sleep 8

import -window root "$work/screen.png"
# A 256-colour palette, as docs/editor.png, keeps the picture small.
convert "$work/screen.png" -crop "${width}x${height}+${x}+${y}" +repage -strip -colors 256 "PNG8:$out"
wait "$host_pid" || true
host_pid=
echo "editor screenshot: $out"
