#!/bin/sh
# The Windows installer under Wine, in a Wine prefix of this test's own: installed silently (/S),
# registered under Add/Remove Programs, the plug-ins loaded by the Wine host tests from
# C:\Program Files\Common Files\VST3 and ...\CLAP, then uninstalled silently: no bundle or registration left,
# the user's preset and log kept.
#
#   windows_installer.sh PACKAGES_DIR WINDOWS_BUILD_DIR RUN_UNDER_WINE LINUX_DEMO_SIGNAL LINUX_RENDER
#   windows_installer.sh --make-prefix WINDOWS_BUILD_DIR
#
# --make-prefix makes the fresh prefix alone (about 10 s), ctest's fixture for the test, which then
# runs at once on it: the prefix is made while the packages are.
set -eu

fail() { echo "FAILED: $*"; exit 1; }
if [ "$1" = --make-prefix ]; then
    make_prefix_only=1 win_dir=$2
else
    make_prefix_only=0 packages=$1 win_dir=$2 run_under_wine=$3 demo_signal=$4 render=$5
    setup=$(ls "$packages"/hushwell-*-windows-x64-setup.exe)
    version=$(basename "$setup" | sed 's/^hushwell-\(.*\)-windows-x64-setup.exe$/\1/')
fi

wine=$(command -v wine64 || true)
[ -n "$wine" ] || [ ! -x /usr/lib/wine/wine64 ] || wine=/usr/lib/wine/wine64
[ -n "$wine" ] || fail "wine64 is not installed (scripts/install-deps.sh installs it)"
wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver64)

WINEPREFIX="$(cd "$win_dir" && pwd)/wineprefix-installer"
WINEDEBUG=-all
# No menus, desktop entries or file types added to the user's home (winemenubuilder).
WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
export WINEPREFIX WINEDEBUG WINEDLLOVERRIDES
unset DISPLAY WAYLAND_DISPLAY
# A fresh prefix each run, so nothing of an earlier installation takes part: the one --make-prefix
# has just made (it leaves $WINEPREFIX.fresh, which a run takes away), or one made here.
make_prefix() {
    rm -rf "$WINEPREFIX" "$WINEPREFIX-data" "$WINEPREFIX.log" "$WINEPREFIX.fresh"
    echo "== creating the Wine prefix $WINEPREFIX"
    for attempt in 1 2; do
        "$wine" wineboot --init > "$WINEPREFIX.log" 2>&1 || true
        "$wineserver" -w
        [ ! -f "$WINEPREFIX/drive_c/windows/system32/kernel32.dll" ] || break
        echo "wineboot did not complete the prefix (attempt $attempt):"
        cat "$WINEPREFIX.log"
        "$wineserver" -k 2>/dev/null || true
        rm -rf "$WINEPREFIX"
    done
    [ -f "$WINEPREFIX/drive_c/windows/system32/kernel32.dll" ] || fail "could not create the Wine prefix"
}
if [ "$make_prefix_only" = 1 ]; then
    make_prefix
    touch "$WINEPREFIX.fresh"
    echo "made the fresh Wine prefix $WINEPREFIX"
    exit 0
fi
trap '"$wineserver" -k 2>/dev/null || true; rm -rf "$WINEPREFIX" "$WINEPREFIX-data" "$WINEPREFIX.log" "$WINEPREFIX.fresh"' EXIT
if [ -f "$WINEPREFIX.fresh" ] && [ -f "$WINEPREFIX/drive_c/windows/system32/kernel32.dll" ]; then
    rm "$WINEPREFIX.fresh"
    echo "== on the fresh Wine prefix $WINEPREFIX"
else
    make_prefix
fi

drive_c=$WINEPREFIX/drive_c
bundle="$drive_c/Program Files/Common Files/VST3/Hushwell.vst3"
clap="$drive_c/Program Files/Common Files/CLAP/Hushwell.clap"
key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Hushwell'
registered() { "$wine" reg query "$key" /v "$1" 2>/dev/null | tr -d '\r' | awk -v name="$1" '$1 == name { $1 = ""; $2 = ""; sub(/^ +/, ""); print }'; }

echo "== installing silently: $(basename "$setup") /S"
"$wine" "$setup" /S
"$wineserver" -w
[ -f "$bundle/Contents/x86_64-win/Hushwell.vst3" ] || fail "the installer put no module into $bundle"
[ -f "$clap" ] || fail "the installer put no $clap"
[ -f "$drive_c/Program Files/Hushwell/uninstall.exe" ] || fail "the installer wrote no uninstaller"
[ "$(registered Publisher)" = velmora ] || fail "Add/Remove Programs: publisher '$(registered Publisher)'"
[ "$(registered DisplayVersion)" = "$version" ] || fail "Add/Remove Programs: version '$(registered DisplayVersion)'"
size=$(registered EstimatedSize)
echo "registered: $(registered DisplayName), publisher $(registered Publisher), version $(registered DisplayVersion), size $size"
[ -n "$size" ] && [ "$((size))" -gt 1000 ] || fail "Add/Remove Programs: installed size '$size' (KiB)"

echo "== the Wine host test on the installed plug-in"
HUSHWELL_WINE_PREFIX="$WINEPREFIX" HUSHWELL_WINE_HOST_ONLY=1 \
    HUSHWELL_WINE_MODULE='C:\Program Files\Common Files\VST3\Hushwell.vst3\Contents\x86_64-win\Hushwell.vst3' \
    HUSHWELL_WINE_CLAP='C:\Program Files\Common Files\CLAP\Hushwell.clap' \
    sh "$run_under_wine" "$win_dir" "$demo_signal" "$render"

roaming=$(ls -d "$drive_c"/users/*/AppData/Roaming | head -n 1)
mkdir -p "$roaming/Tamo Audio/Hushwell/Presets"
echo '<?xml version="1.0" encoding="UTF-8"?><PARAMS/>' > "$roaming/Tamo Audio/Hushwell/Presets/Kept.tamopreset"
ls "$roaming/Tamo Audio/diag/"Hushwell-*.log >/dev/null 2>&1 || fail "the host test left no plug-in log to keep"

echo "== uninstalling silently: uninstall.exe /S"
"$wine" 'C:\Program Files\Hushwell\uninstall.exe' /S
"$wineserver" -w
[ ! -e "$bundle" ] || fail "the uninstaller left $bundle"
[ ! -e "$clap" ] || fail "the uninstaller left $clap"
[ ! -e "$drive_c/Program Files/Hushwell" ] || fail "the uninstaller left C:\\Program Files\\Hushwell"
[ -z "$(registered Publisher)" ] || fail "the uninstaller left the Add/Remove Programs entry"
[ -f "$roaming/Tamo Audio/Hushwell/Presets/Kept.tamopreset" ] || fail "the uninstaller removed the user's preset"
ls "$roaming/Tamo Audio/diag/"Hushwell-*.log >/dev/null 2>&1 || fail "the uninstaller removed the plug-in's log"
echo "installer: silent install, loaded from Common Files\\VST3 and \\CLAP, silent uninstall left no plug-in and kept the preset and log"
