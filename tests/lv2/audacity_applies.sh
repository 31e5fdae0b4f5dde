#!/bin/sh
# Debian's Audacity (3.2, LV2 only) with a private HOME on a virtual display: it scans the built
# bundle, lists Hushwell as a valid effect, applies it to the demo signal through its scripting pipe
# (mod-script-pipe), at its defaults and then with the factory preset "Vocals - Male Strong", and
# exports 32-bit float WAV; each export must equal hushwell-render's output with the same settings.
# Usage (on a display, see run_with_display.sh):
#   audacity_applies.sh <LV2 bundle> <LV2 URI> <lv2_cycle_host> <hushwell-render> <hushwell-demo-signal> <screenshot of the plain page>
set -u
bundle="$(realpath "$1")"; uri="$2"; compare="$3"; renderer="$4"; demo="$5"; shot="$6"
command -v audacity >/dev/null || { echo "FAIL: audacity is not installed (scripts/install-deps.sh)"; exit 1; }

# Audacity's scripting pipe is /tmp/audacity_script_pipe.{to,from}.<uid>, shared by every Audacity
# of the user. So the test runs in a mount namespace of its own whose /tmp is private: no other
# Audacity hears its commands, nor it theirs. A mount namespace needs root; without one the test is
# skipped (under CI it fails). The display's socket and authority are carried into the private /tmp.
skip() {
    if [ -n "${CI:-}" ]; then echo "FAIL: $*"; exit 1; fi
    echo "SKIPPED: $*"; exit 77
}
if [ -z "${HUSHWELL_OUTER_TMP:-}" ]; then
    [ "$(id -u)" -eq 0 ] || skip "not root, so no mount namespace with a private /tmp for Audacity's scripting pipe"
    # Where the machine's /tmp stays reachable inside; not under /tmp itself, which the private
    # one hides (a build folder under /tmp is carried in below).
    case "$(dirname "$shot")" in
        /tmp/*) outer="$(mktemp -d /var/tmp/hushwell-audacity-outer-tmp.XXXXXX)" || skip "no folder for the outer /tmp" ;;
        *) outer="$(dirname "$shot")/audacity-outer-tmp" && mkdir -p "$outer" ;;
    esac
    unshare -m true 2>/dev/null || skip "unshare -m fails here (no CAP_SYS_ADMIN?): no private /tmp"
    HUSHWELL_OUTER_TMP="$outer" unshare -m --propagation private sh "$0" "$@"
    status=$?
    rmdir "$outer" 2>/dev/null
    exit $status
fi
mount --bind /tmp "$HUSHWELL_OUTER_TMP" && mount -t tmpfs -o mode=1777 hushwell-tmp /tmp ||
    { echo "FAIL: no private /tmp"; exit 1; }
carry() {
    case "$1" in /tmp/*) mkdir -p "$1" && mount --bind "$HUSHWELL_OUTER_TMP/${1#/tmp/}" "$1" ;; esac
}
[ -d "$HUSHWELL_OUTER_TMP/.X11-unix" ] && carry /tmp/.X11-unix
[ -n "${XAUTHORITY:-}" ] && carry "$(dirname "$XAUTHORITY")"
# A build or source folder under /tmp comes along as its top folder there; nothing else of /tmp
# does, so the pipes of the user's own Audacity stay out of sight.
for path in "$bundle" "$compare" "$renderer" "$demo" "$(dirname "$shot")" "$0"; do
    case "$path" in
        /tmp/*)
            top="/tmp/$(printf '%s' "${path#/tmp/}" | cut -d/ -f1)"
            mountpoint -q "$top" || carry "$top"
            ;;
    esac
done
echo "ok: a private /tmp (mount namespace): Audacity's scripting pipe is the test's alone"
# A TMPDIR under the machine's /tmp is out of sight here: the private /tmp serves instead.
case "${TMPDIR:-}" in /tmp/?*) export TMPDIR=/tmp ;; esac

work="$(mktemp -d)"
pid=""
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; wait; rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; tail -20 "$work/audacity.log"; exit 1; }

export HOME="$work/home" APPDATA="$work/appdata"
mkdir -p "$HOME/.lv2" "$HOME/.config/audacity" "$APPDATA"
cp -r "$bundle" "$HOME/.lv2/"
# Only our bundle: the plug-in is found by its URI, whatever else the machine has installed.
export LV2_PATH="$HOME/.lv2"

# The scripting module enabled, no welcome dialog, WAV exported as 32-bit float, and a temporary
# folder of its own (Audacity's default one is shared by every run and offers recovery).
module=/usr/lib/audacity/modules/mod-script-pipe.so
[ -f "$module" ] || fail "no $module"
cat >"$HOME/.config/audacity/audacity.cfg" <<EOF
PrefsVersion=1.1.1r1
[GUI]
ShowSplashScreen=0
[Module]
mod-script-pipe=1
[ModulePath]
mod-script-pipe=$module
[ModuleDateTime]
mod-script-pipe=$(date -r "$module" +%Y-%m-%dT%H:%M:%S)
[FileFormats/ExportFormat_SF1_Type]
WAV_10000=6
[Directories]
TempDir=$work/temp
EOF
mkdir -p "$work/temp"

"$demo" "$work/demo.wav" >/dev/null || fail "no demo signal"
"$renderer" "$work/demo.wav" "$work/rendered.wav" >/dev/null || fail "the renderer failed"
"$renderer" --preset "Vocals - Male Strong" "$work/demo.wav" "$work/rendered-preset.wav" >/dev/null || fail "the renderer failed"

# First start: Audacity scans the plug-ins and writes its registry (and shows its welcome, which
# holds the scripting module back); it is closed once the registry names Hushwell.
audacity >"$work/audacity.log" 2>&1 &
pid=$!
registry="$HOME/.config/audacity/pluginregistry.cfg"
for _ in $(seq 120); do grep -qFx "Path=$uri" "$registry" 2>/dev/null && break; sleep 0.5; done
grep -A8 -Fx "Path=$uri" "$registry" >"$work/entry" || fail "Hushwell is not in Audacity's plug-in registry"
sleep 2
kill "$pid"; wait "$pid" 2>/dev/null
printf '[GUI]\nShowSplashScreen=0\n' >>"$HOME/.config/audacity/audacity.cfg"
rm -rf "$work/temp"/*

# Second start, scripted.
to="/tmp/audacity_script_pipe.to.$(id -u)"; from="/tmp/audacity_script_pipe.from.$(id -u)"
rm -f "$to" "$from"
audacity >>"$work/audacity.log" 2>&1 &
pid=$!
for _ in $(seq 60); do [ -p "$to" ] && [ -p "$from" ] && break; sleep 0.5; done
[ -p "$to" ] && [ -p "$from" ] || fail "Audacity opened no scripting pipe"
sleep 2
grep -q "^Valid=1" "$work/entry" && grep -q "^Enabled=1" "$work/entry" || fail "Audacity lists Hushwell as incompatible: $(cat "$work/entry")"
echo "ok: Audacity lists Hushwell as a valid, enabled effect"

exec 3>"$to"
exec 4<"$from"
# Sends one command and waits up to a minute for Audacity's answer, which ends with an empty line.
# Between answers Audacity closes its end of the answer pipe: reading then meets an end of file
# until the next answer comes.
command() {
    printf '%s\n' "$1" >&3
    answer=""
    waited=0
    while [ "$waited" -lt 1200 ]; do
        if IFS= read -r line <&4; then
            [ -z "$line" ] && [ -n "$answer" ] && break
            answer="$answer$line
"
        else
            waited=$((waited + 1))
            sleep 0.05
        fi
    done
    printf '%s' "$answer" | grep -q "BatchCommand finished: OK" || fail "$1: $answer"
    echo "ok: $1"
}
command "Import2: Filename=$work/demo.wav"
command "SelectAll:"
# The effect's plain page, opened as a user opens it (the Effect menu's last entry, "Hushwell..."),
# for the screenshot; closed unchanged (Escape) before the scripted runs.
main="$(xdotool search --onlyvisible --name '^demo$' | head -1)"
[ -n "$main" ] || fail "no main window named after the imported file"
# A busy machine can open the menu after the keys meant for it: tried again, from a closed menu.
dialog=""
for attempt in 1 2 3; do
    xdotool mousemove --window "$main" 200 200 && xdotool windowfocus --sync "$main" && sleep 0.5
    xdotool key alt+c && sleep $attempt && xdotool key Up Return
    for _ in $(seq 40); do
        dialog="$(xdotool search --onlyvisible --name '^Hushwell$' | head -1)"
        [ -n "$dialog" ] && break 2
        sleep 0.25
    done
    xdotool key Escape Escape
done
[ -n "$dialog" ] || fail "the Effect menu opened no Hushwell dialog"
sleep 1
mkdir -p "$(dirname "$shot")"
import -window root "$shot"
xdotool windowfocus --sync "$dialog" && xdotool key Escape
for _ in $(seq 40); do
    xdotool search --onlyvisible --name '^Hushwell$' >/dev/null || break
    sleep 0.25
done
xdotool search --onlyvisible --name '^Hushwell$' >/dev/null && fail "Escape left the Hushwell dialog open"
echo "ok: the Effect menu opens Hushwell's page (screenshot $shot)"
command "SelectAll:" # again: a key that missed the menu may have changed the selection
command "Hushwell:"
command "Export2: Filename=$work/audacity.wav NumChannels=2" # the demo signal is stereo
# Again with a factory preset of the bundle, as the effect's preset menu offers it.
command "SelectAll:"
command "RemoveTracks:"
command "Import2: Filename=$work/demo.wav"
command "SelectAll:"
command "Hushwell: Use_Preset=\"Factory Preset:Vocals - Male Strong\""
command "Export2: Filename=$work/audacity-preset.wav NumChannels=2"
# Exit would ask whether to save the project: ended instead, as the export is complete.
kill "$pid"; wait "$pid" 2>/dev/null
pid=""

"$compare" compare "$work/audacity.wav" "$work/rendered.wav" || exit 1
"$compare" compare "$work/audacity-preset.wav" "$work/rendered-preset.wav" || fail "the preset's result differs"
grep -h "processor CTOR" "$APPDATA/Tamo Audio/diag/"*.log >/dev/null || fail "the plug-in logged no processor"
echo "ok: Audacity applied Hushwell, at its defaults and with a factory preset, and each result equals hushwell-render's"
