#!/bin/sh
# Opens the Windows Hushwell.vst3's editor under Wine in a virtual X display, with the demo signal
# playing and the "Vocals - Female Strong" preset chosen with clicks on the next-preset arrow (found
# in the host's status file), and saves a screenshot of it. A one-off look (it needs Xvfb and xdotool), not part of the tests.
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
for tool in "$wine" Xvfb xdpyinfo xdotool import convert; do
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
    touch "$work/stop"
    [ -z "$host_pid" ] || wait "$host_pid" 2>/dev/null || true
    kill "$xvfb" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT INT TERM
. "$(dirname "$0")/../host/editor_status.sh"
xvfb_up() { xdpyinfo >/dev/null 2>&1; }
wait_until 5 xvfb_up || { echo "editor screenshot: the virtual display did not start"; exit 1; }

[ -f "$WINEPREFIX/system.reg" ] || "$wine" wineboot --init >/dev/null 2>&1 || true
# At the base size, whatever scale an earlier run saved.
rm -rf "$WINEPREFIX"/drive_c/users/*/AppData/Roaming/"Tamo Audio"

windows_path() { echo "Z:$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"; }
"$demo_signal" "$work/demo.wav"

"$wine" "$host" --drive "$(windows_path "$bundle/Contents/x86_64-win/Hushwell.vst3")" \
    "$(windows_path "$work/status")" "$(windows_path "$work/stop")" "$(windows_path "$work/demo.wav")" \
    >"$work/host.log" 2>&1 &
host_pid=$!
wait_until 60 shown preset-next || fail "the host did not open the editor"
set -- $(value window)
x=$1 y=$2 width=$3 height=$4
echo "editor ${width}x${height} at $x,$y"

# The preset bar's next-preset arrow steps Default -> Vocals - Female Soft -> Vocals - Female Strong;
# Wine may take a first click only to activate the window, so each click is checked.
for _ in 1 2 3 4; do
    has_text preset Strong && break
    before="$(value value.preset)"
    click_on preset-next
    changed() { [ "$(value value.preset)" != "$before" ]; }
    wait_until 3 changed || true
done
expect_text preset Strong "the preset bar shows Vocals - Female Strong"
# Park the pointer outside the window so no hover shows, and let the history fill (a deliberate
# wait: the picture shows eight seconds of gain reduction).
xdotool mousemove $((x + width + 100)) $((y + height + 100))
sleep 8

import -window root "$work/screen.png"
# A 256-colour palette, as docs/editor.png, keeps the picture small.
convert "$work/screen.png" -crop "${width}x${height}+${x}+${y}" +repage -strip -colors 256 "PNG8:$out"
touch "$work/stop"
wait "$host_pid" || true
host_pid=
echo "editor screenshot: $out"
