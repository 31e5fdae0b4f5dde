#!/bin/sh
# The Standalone app whose settings chose JACK, started where no JACK server runs (a private HOME
# whose ALSA default device is ALSA's null device): it says in its window that JACK "system" did not
# open and ALSA's device did, and mutes the input, which its settings had on; its audio settings
# dialog, opened from the notice, shows the input muted. Closed, it keeps JACK as the saved choice
# (with the input muted), and started again with a JACK server running, it opens JACK and says
# nothing. Screenshots go into the given folder.
# Usage (on a display): standalone_fallback.sh APP CLOSE SHOTS
#   CLOSE    x11_close_window (asks a window to close as a window manager does)
set -u
app="$1"; close_window="$2"; shots="$3"
for program in jackd jack_lsp xdotool xwininfo import; do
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
fail() { echo "FAIL: $*"; echo "--- app:"; cat "$work/app.log" 2>/dev/null; echo "--- map:"; cat "$work/status" 2>/dev/null; exit 1; }

export HOME="$work/home" APPDATA="$work/appdata"
# The window's controls on the screen, by id (the editor-driving helpers read it as "status").
export HUSHWELL_CONTROL_MAP="$work/status"
mkdir -p "$HOME/.config" "$APPDATA" "$shots"
printf 'pcm.!default {\n    type null\n}\n' >"$HOME/.asoundrc"
cat >"$HOME/.config/Hushwell.settings" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<PROPERTIES>
  <VALUE name="audioSetup">
    <DEVICESETUP deviceType="JACK" audioOutputDeviceName="system" audioInputDeviceName="system"/>
  </VALUE>
  <VALUE name="shouldMuteInput" val="0"/>
</PROPERTIES>
XML
# No server of that name runs, and none is started for the app.
export JACK_DEFAULT_SERVER="hushwell-none-$$" JACK_NO_START_SERVER=1

# The app's window, into $window; fails when the app has ended.
app_window() {
    kill -0 "$app_pid" 2>/dev/null || fail "the app ended before its window came"
    window="$(xdotool search --all --onlyvisible --pid "$app_pid" --name '^Hushwell$' 2>/dev/null | head -1)"
    [ -n "$window" ]
}
# Starts the app and waits for its window and for the control given to show in its map.
start_app() {
    rm -f "$work/status"
    "$app" >"$work/app.log" 2>&1 &
    app_pid=$!
    window=""
    wait_until 20 app_window || fail "the app's window did not come"
    wait_until 10 shown "$1" || fail "the app's window shows no $1"
}
# The audio settings dialog's window, into $dialog.
settings_dialog() {
    dialog="$(xdotool search --all --onlyvisible --pid "$app_pid" --name '^Audio/MIDI Settings$' 2>/dev/null | head -1)"
    [ -n "$dialog" ]
}
close_app() {
    "$close_window" "$window" || fail "the window did not take the close request"
    wait_for_exit "$app_pid" 10 "the app did not quit when its window was closed"
    app_pid=""
}
setting() { grep -o "<$1[^>]*>" "$HOME/.config/Hushwell.settings"; }

start_app device-notice.settings
notice='Could not open JACK "system"; playing through ALSA "default" instead. Audio input is muted.'
grep -qF "Hushwell: $notice" "$work/app.log" || fail "the app did not tell that JACK did not open"
import -window root "$shots/standalone-fallback.png"
echo "ok: with no JACK server the app says: $notice"

# The notice's Settings... button opens the audio settings dialog.
click_on device-notice.settings
wait_until 10 settings_dialog || fail "the notice's Settings... button opened no audio settings dialog"
import -window root "$shots/standalone-fallback-settings.png"
# No window manager gives it the keyboard: the key goes to its window.
xdotool key --window "$dialog" Escape
wait_until 5 not settings_dialog || fail "Escape did not close the audio settings dialog"

close_app
setting 'VALUE name="shouldMuteInput"' | grep -q 'val="1"' || fail "the input is not muted in the saved settings: $(setting 'VALUE name="shouldMuteInput"')"
setting DEVICESETUP | grep -q 'deviceType="JACK"' || fail "closing the app lost the saved choice of JACK: $(setting DEVICESETUP)"
echo "ok: closed, the app keeps JACK as its choice, with the input muted"

start_dummy_jack fallback
start_app settings
jack_lsp | grep -q '^Hushwell:out_1$' || fail "with the server running the app did not open JACK"
grep -q "Hushwell: Could not open" "$work/app.log" && fail "the app told of a fallback when JACK opened"
import -window root "$shots/standalone-jack.png"
close_app
echo "ok: with a JACK server running the app opens JACK and tells of no fallback"
echo "all passed"
