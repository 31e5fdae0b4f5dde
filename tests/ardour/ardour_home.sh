# Sourced by the Ardour test scripts: a work folder removed at exit (kept when KEEP_WORK is set), and
# in it a private HOME made by install_ardour_home. Expects $lv2 and $vst3 (bundle paths), and may
# define checked, which runs Ardour's programs (such as under a memory checker); sets $work, $here,
# $scanner and fail.
: "${lv2:?}" "${vst3:?}"
scanner=/usr/lib/ardour7/ardour-vst3-scanner
here="$(dirname "$(realpath "$0")")"
fail() { echo "FAIL: $*"; exit 1; }
command -v checked >/dev/null || checked() { "$@"; }
for tool in ardour7-lua ardour7-export "$scanner"; do
    command -v "$tool" >/dev/null || fail "$tool is missing: install Ardour (scripts/install-deps.sh)"
done
work="$(mktemp -d)"
trap '[ -n "${KEEP_WORK:-}" ] || rm -rf "$work"' EXIT

# Makes HOME and APPDATA in the given folder and exports them: only the built LV2 and VST3 bundles
# are installed, the VST3 indexed by Ardour's own scanner as the GUI does on first start, with the
# test signal processor and the float WAV export preset.
install_ardour_home() {
    export HOME="$1/home" APPDATA="$1/appdata" LV2_PATH="$1/home/.lv2" HUSHWELL_ARDOUR_SCRIPTS="$here"
    mkdir -p "$HOME/.lv2" "$HOME/.vst3" "$HOME/.config/ardour7/scripts" "$HOME/.config/ardour7/export" "$APPDATA"
    cp -r "$lv2" "$HOME/.lv2/"
    cp -r "$vst3" "$HOME/.vst3/"
    # Ardour takes the scanner's index only when it is newer than the bundle, to the second.
    find "$HOME/.vst3" -exec touch -d '-1 minute' {} +
    LD_LIBRARY_PATH=/usr/lib/ardour7 checked "$scanner" -q "$HOME/.vst3/$(basename "$vst3")" \
        || fail "Ardour's VST3 scanner refused the bundle"
    cp "$here/hushwell_test_signal.lua" "$HOME/.config/ardour7/scripts/"
    cp "$here/export/"* "$HOME/.config/ardour7/export/"
}
install_ardour_home "$work"

# ardour7-lua offers no call that sets the session range, which ardour7-export needs: the saved
# session file gets one of 3 s.
add_session_range() {
    sed -i 's|  <Locations/>|  <Locations>\n    <Location id="900001" name="session" start="a0" end="a846720000" flags="IsSessionRange" locked="0" timestamp="1" cue="0"/>\n  </Locations>|' "$1"
    grep -q 'flags="IsSessionRange"' "$1" || fail "no session range in $1"
}
