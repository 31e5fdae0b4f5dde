#!/bin/sh
# Runs the Windows test programs of `make windows` under Wine, headless, against the Windows
# Hushwell.vst3 and Hushwell.clap, with the Linux build's render of the demo signal as the reference.
#
#   run-under-wine.sh WINDOWS_BUILD_DIR LINUX_DEMO_SIGNAL LINUX_RENDER
#
# The installer test runs the host program alone against the installed plug-in in a Wine prefix of
# its own: HUSHWELL_WINE_PREFIX, HUSHWELL_WINE_MODULE and HUSHWELL_WINE_CLAP (the modules' Windows
# paths) and HUSHWELL_WINE_HOST_ONLY=1.
set -eu

win_dir=$1
demo_signal=$2
render=$3

wine=$(command -v wine64 || true)
[ -n "$wine" ] || [ ! -x /usr/lib/wine/wine64 ] || wine=/usr/lib/wine/wine64
if [ -z "$wine" ]; then
    echo "Windows tests: wine64 is not installed (scripts/install-deps.sh installs it), so they cannot run: FAILED"
    exit 1
fi
wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver64)

bundle="$win_dir/Hushwell_artefacts/Release/VST3/Hushwell.vst3"
host="$win_dir/tests/windows/programs/hushwell-wine-host.exe"
core="$win_dir/tests/windows/programs/hushwell-wine-core.exe"
for file in "$bundle/Contents/x86_64-win/Hushwell.vst3" "$host" "$core" "$win_dir/tests/clap/hushwell-clap-host.exe" \
    "$win_dir/Hushwell_artefacts/Release/CLAP/Hushwell.clap"; do
    if [ ! -f "$file" ]; then
        echo "Windows tests: $file is missing; build it with \`make windows\` (make test does): FAILED"
        exit 1
    fi
done

# A Wine prefix of its own in the build folder; no display, no Mono or Gecko installer.
WINEPREFIX="${HUSHWELL_WINE_PREFIX:-$(cd "$win_dir" && pwd)/wineprefix}"
WINEDEBUG=-all
# No menus, desktop entries or file types added to the user's home (winemenubuilder).
WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
export WINEPREFIX WINEDEBUG WINEDLLOVERRIDES
unset DISPLAY WAYLAND_DISPLAY
# The build's prefix is shared with the editor tests (one at a time: a ctest lock). A wineserver one
# of them left keeps a desktop made for its display: end it, and leave none for the next.
end_wineserver() { "$wineserver" -k 2>/dev/null || true; "$wineserver" -w 2>/dev/null || true; }
end_wineserver
trap end_wineserver EXIT
if [ ! -f "$WINEPREFIX/system.reg" ]; then
    echo "Windows tests: creating the Wine prefix $WINEPREFIX"
    "$wine" wineboot --init >/dev/null 2>&1 || true
fi
# Each run starts without earlier presets and logs.
rm -rf "$WINEPREFIX"/drive_c/users/*/AppData/Roaming/"Tamo Audio"

windows_path() { echo "Z:$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"; }

data="$WINEPREFIX-data"
mkdir -p "$data"
"$demo_signal" "$data/demo-stereo.wav"
"$wine" "$host" --mono "$(windows_path "$data/demo-stereo.wav")" "$(windows_path "$data/demo-mono.wav")"
# The Linux renderer logs beside the data, not in the user's home (APPDATA is not set for Wine's sake).
for channels in stereo mono; do
    XDG_STATE_HOME="$data/linux-state" "$render" "$data/demo-$channels.wav" "$data/linux-$channels.wav" >/dev/null
done

status=0
echo "== Windows VST3 under Wine: $("$wine" --version 2>/dev/null || echo wine)"
# JUCE 7.0.5's Windows VST3 hosting loads the module file inside the bundle, not the bundle folder.
module="${HUSHWELL_WINE_MODULE:-$(windows_path "$bundle/Contents/x86_64-win/Hushwell.vst3")}"
"$wine" "$host" "$module" "$(windows_path "$data")" || status=1
# The CLAP through our own CLAP host, against the Linux renderer at the same settings (within
# 1e-5, for the reason WineHost.cpp gives).
clap="${HUSHWELL_WINE_CLAP:-$(windows_path "$win_dir/Hushwell_artefacts/Release/CLAP/Hushwell.clap")}"
clap_host="$win_dir/tests/clap/hushwell-clap-host.exe"
echo "== Windows CLAP under Wine"
"$wine" "$clap_host" checks "$clap" || status=1
for channels in stereo mono; do
    XDG_STATE_HOME="$data/linux-state" "$render" --set freq=7500 --set threshold=-36 --set range=14 \
        "$data/demo-$channels.wav" "$data/linux-clap-$channels.wav" >/dev/null
    echo "== Windows CLAP, $channels, with events against the Linux renderer"
    "$wine" "$clap_host" render "$clap" "$(windows_path "$data/demo-$channels.wav")" \
        "$(windows_path "$data/linux-clap-$channels.wav")" --tolerance=1e-5 freq=7500 threshold=-36 range=14 || status=1
done
if [ "${HUSHWELL_WINE_HOST_ONLY:-0}" != 1 ]; then
    echo "== Windows core (presets, log, freeze watchdog) under Wine"
    "$wine" "$core" || status=1
fi
exit $status
