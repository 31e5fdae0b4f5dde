#!/bin/sh
# The Windows Hushwell.clap's editor in our Windows CLAP host under Wine, on this display: the same
# steps as editor.sh (tests/windows runs the rest of the Windows build headless).
#   wine_editor.sh WINDOWS_BUILD_DIR
set -eu
win_dir=$(cd "$1" && pwd)
wine=$(command -v wine64 || true)
[ -n "$wine" ] || [ ! -x /usr/lib/wine/wine64 ] || wine=/usr/lib/wine/wine64
[ -n "$wine" ] || { echo "FAILED: wine64 is not installed (scripts/install-deps.sh installs it)"; exit 1; }
wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver64)
host="$win_dir/tests/clap/hushwell-clap-host.exe"
plugin="$win_dir/Hushwell_artefacts/Release/CLAP/Hushwell.clap"
for file in "$host" "$plugin"; do
    [ -f "$file" ] || { echo "FAILED: $file is missing; build it with \`make windows\` (make test does)"; exit 1; }
done
# A prefix of its own: the headless Windows tests use theirs without a display.
WINEPREFIX="$win_dir/wineprefix-editor" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
export WINEPREFIX WINEDEBUG WINEDLLOVERRIDES
# A wineserver an earlier run left (within its few seconds' linger) keeps that run's desktop, made
# for a display that is gone: a host started on it waits about 10 s for its desktop. End it.
"$wineserver" -k 2>/dev/null || true
"$wineserver" -w 2>/dev/null || true
[ -f "$WINEPREFIX/system.reg" ] || "$wine" wineboot --init >/dev/null 2>&1 || true
# Each run starts without the window size and log of an earlier one (Wine's APPDATA is its own).
rm -rf "$WINEPREFIX"/drive_c/users/*/AppData/Roaming/"Tamo Audio"
HUSHWELL_CLAP_RUN=$wine exec sh "$(dirname "$0")/editor.sh" "$host" "$plugin"
