#!/bin/sh
# The shipped PipeWire microphone chain on a real PipeWire, WirePlumber and pipewire-pulse of the
# test's own: headless, no sound card, a private runtime folder and HOME, under dbus-run-session
# (CMake runs it so). Installed per user as `make run` does, with a virtual source as the default
# microphone; the chain runs as the user unit's ExecStart runs it.
#   1. pw-cat plays the demo signal into the microphone, pw-record records "Hushwell microphone":
#      equal to hushwell-render with the chosen preset, once both are aligned at their first sound
#      (the player's last quanta are not compared), and the added latency is printed
#   2. parecord, through pipewire-pulse as OBS and browsers record, the same; JACK programs (under
#      pw-jack) see its ports
#   3. pw-cli sets threshold and range on the running chain: what is recorded then equals the
#      renderer with those values, and no longer the preset's sound
#   4. a mono microphone is heard, de-essed, on both of the chain's channels
#   5. the chain is stopped and started 50 times while it is recorded; it never dies of a signal
# Usage: live_microphone.sh SOURCE_DIR BUNDLE PRESET_TABLE COMPARE RENDERER DEMO
#   COMPARE  lv2_cycle_host (its live and onsets modes)
set -u
source_dir="$1"; bundle="$(realpath "$2")"; table="$3"; compare="$4"; renderer="$5"; demo="$6"
for program in pipewire wireplumber pipewire-pulse pw-cli pw-cat pw-record pw-link pw-jack jack_lsp pactl parecord; do
    command -v "$program" >/dev/null || { echo "FAIL: $program is not installed (scripts/install-deps.sh)"; exit 1; }
done
[ -n "${DBUS_SESSION_BUS_ADDRESS:-}" ] || { echo "FAIL: run this under dbus-run-session"; exit 1; }

work="$(mktemp -d)"
pids=""
chain_pid=""
cleanup() {
    [ -n "$chain_pid" ] && kill "$chain_pid" 2>/dev/null
    # Newest first: the clients before the daemon they talk to.
    for pid in $pids; do kill "$pid" 2>/dev/null; done
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*"
    if [ -n "$chain_pid" ] && ! kill -0 "$chain_pid" 2>/dev/null; then
        wait "$chain_pid"
        echo "(the chain's process had ended, with status $?: 139 is a segmentation fault)"
        chain_pid=""
    fi
    for log in chain pipewire wireplumber pulse; do
        [ -s "$work/$log.log" ] && { echo "--- $log:"; tail -n 30 "$work/$log.log"; }
    done
    exit 1
}
started() { pids="$1 $pids"; }

# Nothing of the user's own session is reachable from here.
unset PIPEWIRE_REMOTE PIPEWIRE_CORE PULSE_SERVER PULSE_COOKIE JACK_DEFAULT_SERVER JACK_NO_START_SERVER
export HOME="$work/home" APPDATA="$work/appdata" XDG_RUNTIME_DIR="$work/run"
export XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share" XDG_STATE_HOME="$HOME/.local/state"
export PIPEWIRE_RUNTIME_DIR="$XDG_RUNTIME_DIR" PULSE_RUNTIME_PATH="$XDG_RUNTIME_DIR/pulse"
export LV2_PATH="$HOME/.lv2" PIPEWIRE_LOG_SYSTEMD=false DISABLE_RTKIT=1
mkdir -p "$HOME/.lv2" "$HOME/.local/bin" "$HOME/.local/share/hushwell" "$APPDATA" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

# Installed as `make install` does for the user.
cp -r "$bundle" "$HOME/.lv2/"
cp "$source_dir/packaging/pipewire/hushwell-microphone" "$HOME/.local/bin/"
cp "$source_dir/packaging/pipewire/hushwell-microphone.conf" "$table" "$HOME/.local/share/hushwell/"
microphone="$HOME/.local/bin/hushwell-microphone"
exec_start=$(sed -n 's/^ExecStart=//p' "$source_dir/packaging/pipewire/hushwell-microphone.service")
[ -n "$exec_start" ] || fail "the unit has no ExecStart"

# until_true SECONDS WHAT COMMAND...: runs COMMAND every 0.1 s until it succeeds.
until_true() {
    seconds="$1"; what="$2"; shift 2
    tries=0
    until "$@" >/dev/null 2>&1; do
        tries=$((tries + 1))
        [ "$tries" -le $((seconds * 10)) ] || fail "$what within $seconds s"
        sleep 0.1
    done
}
has_node() { pw-cli ls Node | grep -q "node.name = \"$1\""; }
linked() { pw-link -l | grep -A1 -x "$1" | grep -q -e "-> $2" -e "<- $2"; }
node_id() { pw-cli ls Node | awk -v want="node.name = \"$1\"" '/^\tid /{ id = $2 } index($0, want) { sub(",", "", id); print id }'; }

pipewire >"$work/pipewire.log" 2>&1 &
started $!
until_true 10 "PipeWire did not start" pw-cli info 0
wireplumber >"$work/wireplumber.log" 2>&1 &
started $!
pipewire-pulse >"$work/pulse.log" 2>&1 &
started $!
# No PulseAudio client before the server's socket is there: a client makes the runtime folder
# itself, and a pipewire-pulse that finds it made gives up.
until_true 10 "pipewire-pulse did not make its socket" test -S "$PULSE_RUNTIME_PATH/native"
until_true 10 "pipewire-pulse did not answer" pactl info

# The microphone: a virtual source, made the default one.
pw-cli create-node adapter '{ factory.name = support.null-audio-sink node.name = hushwell-test-mic
    media.class = Audio/Source/Virtual audio.position = [ FL FR ] object.linger = true }' >/dev/null
until_true 10 "the virtual source did not appear" has_node hushwell-test-mic
pactl set-default-source hushwell-test-mic || fail "the virtual source cannot be the default"
# The microphone the chain captures, the channel it is checked on, and what the player plays into it.
mic=hushwell-test-mic mic_side=FL mic_sides="FL FR" feed_file=demo.wav

start_chain() {
    # shellcheck disable=SC2086 # the unit's command line, in words
    $exec_start >>"$work/chain.log" 2>&1 &
    chain_pid=$!
    until_true 10 "the chain's source did not appear" has_node hushwell_microphone
    until_true 10 "the chain did not capture the default source" \
        linked "hushwell_microphone_input:input_$mic_side" "$mic:capture_$mic_side"
}
stop_chain() {
    kill -TERM "$chain_pid"
    wait "$chain_pid"
    status=$?
    chain_pid=""
    [ "$status" -eq 0 ] || fail "the chain's process ended with status $status ($1)"
}

# feed: plays the demo signal into the virtual source, linked by hand (WirePlumber links players
# to sinks only); the player waits unlinked, so none of the signal is lost.
feed() {
    pw-cat --playback -P '{ node.autoconnect = false node.name = hushwell-test-feed }' "$work/$feed_file" &
    feed_pid=$!
    until_true 10 "the player did not appear" sh -c "pw-link -o | grep -qx hushwell-test-feed:output_$mic_side"
    for side in $mic_sides; do
        pw-link "hushwell-test-feed:output_$side" "$mic:input_$side" || fail "the player cannot be linked"
    done
}

# record_pass NAME RECORDER...: the chain freshly started, RECORDER recording it into NAME.wav
# while the demo plays; a recorder that cannot be told the file's format gets it from its command.
record_pass() {
    name="$1"; shift
    start_chain
    "$@" "$work/$name.wav" 2>"$work/$name-recorder.log" &
    recorder_pid=$!
    until_true 10 "the recorder ($name) was not linked to the chain" \
        sh -c 'pw-link -l | grep -A1 -x hushwell_microphone:capture_FL | grep -q -- "->"'
    [ -z "${before_feed:-}" ] || $before_feed
    feed
    wait "$feed_pid" || fail "pw-cat failed ($name)"
    sleep 1 # what the recorder still holds reaches its file
    kill -TERM "$recorder_pid"
    wait "$recorder_pid"
    stop_chain "$name"
}
# record_equal EXPECTED NAME RECORDER...: a record_pass whose recording must equal EXPECTED. The
# chain and the recorders run without real-time scheduling, so on a busy machine a recorder may
# lose some audio: a recording that differs is made again, up to three times in all.
record_equal() {
    expected="$1"; shift
    for attempt in 1 2 3; do
        record_pass "$@"
        "$compare" live "$work/$expected" "$work/$1.wav" 1e-5 "$cut" && return 0
        [ "$attempt" -lt 3 ] && echo "the recording ($1) differs: recording again (attempt $attempt)"
    done
    return 1
}
# (Each recorder is exec-ed, so that $! is the recorder; it is stopped with SIGTERM, as a shell
# starts background programs with SIGINT ignored.)
pw_recorder() { exec pw-record --target hushwell_microphone --format f32 --rate 48000 --channels 2 "$1"; }
pulse_recorder() {
    exec parecord --latency-msec=20 --device=hushwell_microphone --file-format=wav --format=float32le --rate=48000 --channels=2 "$1"
}

"$demo" "$work/demo.wav" >/dev/null || fail "no demo signal"
preset="Vocals - Male Strong"
"$microphone" use "$preset" || fail "hushwell-microphone use '$preset' failed"
"$renderer" --preset "$preset" "$work/demo.wav" "$work/preset-rendered.wav" >/dev/null || fail "the renderer failed"
"$renderer" --preset "$preset" --set threshold=-50 --set range=24 "$work/demo.wav" "$work/changed-rendered.wav" \
    >/dev/null || fail "the renderer failed"
# The player's last partial quantum, and the one it drains in, are not compared.
cut=2048

# 1. pw-cat into the microphone, pw-record from the chain; the latency from a recorder that takes
#    both the microphone and the chain's source in one stream.
record_equal preset-rendered.wav pw-record pw_recorder ||
    fail "pw-record's recording differs from the renderer's output"
echo "ok: pw-cat -> Hushwell microphone -> pw-record equals hushwell-render --preset '$preset'"

start_chain
echo "--- pw-cli ls Node, the chain's nodes:"
pw-cli ls Node | awk '/^\tid /{ if (keep) printf "%s", block; block = ""; keep = 0 }
    { block = block $0 "\n" } /node.name = "hushwell_microphone/{ keep = 1 } END { if (keep) printf "%s", block }'
pw-record -P '{ node.autoconnect = false node.name = hushwell-test-probe }' --format f32 --rate 48000 --channels 4 \
    --channel-map FL,FR,RL,RR "$work/probe.wav" 2>/dev/null &
probe_pid=$!
until_true 10 "the probe did not appear" sh -c 'pw-link -i | grep -qx hushwell-test-probe:input_RL'
pw-link hushwell-test-mic:capture_FL hushwell-test-probe:input_FL || fail "the probe cannot be linked"
pw-link hushwell_microphone:capture_FL hushwell-test-probe:input_RL || fail "the probe cannot be linked"
feed
sleep 1
kill "$feed_pid"
wait "$feed_pid"
kill -TERM "$probe_pid"
wait "$probe_pid"
stop_chain latency
# shellcheck disable=SC2046 # four numbers
set -- $("$compare" onsets "$work/probe.wav")
if [ "$1" -lt 0 ] || [ "$3" -lt 0 ]; then fail "the probe heard nothing: onsets $*"; fi
echo "ok: the chain adds $(($3 - $1)) frames of latency at 48 kHz (its input's first sound at frame $1, its output's at $3)"

# 2. parecord through pipewire-pulse.
record_equal preset-rendered.wav parecord pulse_recorder ||
    fail "parecord's recording differs from the renderer's output"
echo "ok: parecord through pipewire-pulse records 'Hushwell microphone' as hushwell-render renders it"
start_chain
jack_ports=$(pw-jack jack_lsp 2>/dev/null | grep -c -x -e "Hushwell microphone:capture_FL" -e "Hushwell microphone:capture_FR")
stop_chain jack
[ "$jack_ports" -eq 2 ] || fail "JACK programs do not see the chain's two ports: $(pw-jack jack_lsp 2>&1)"
echo "ok: JACK programs see 'Hushwell microphone:capture_FL' and 'capture_FR'"

# 3. A value changed with pw-cli while the chain runs, before the signal reaches it.
change_with_pw_cli() {
    id=$(node_id hushwell_microphone_input)
    [ -n "$id" ] || fail "no node hushwell_microphone_input"
    pw-cli set-param "$id" Props '{ params = [ "hushwell:threshold" -50.0 "hushwell:range" 24.0 ] }' >/dev/null ||
        fail "pw-cli set-param failed"
    until_true 5 "pw-cli's values did not arrive" \
        sh -c "pw-cli enum-params $id Props | grep -A1 '\"hushwell:threshold\"' | grep -q 'Float -50.0'"
    sleep 0.2
}
before_feed=change_with_pw_cli
record_equal changed-rendered.wav changed pw_recorder ||
    fail "after pw-cli's change the chain does not sound like the renderer with those values"
before_feed=""
if "$compare" live "$work/preset-rendered.wav" "$work/changed.wav" 1e-5 "$cut" >/dev/null 2>&1; then
    fail "pw-cli's change was not heard"
fi
echo "ok: pw-cli set-param threshold -50 range 24 on the running chain is heard, as the renderer renders it"

# 4. A mono microphone: the chain hears it on both channels, each de-essed as the renderer de-esses
#    a file whose two channels are that microphone's signal.
python3 - "$work/demo.wav" "$work/mono.wav" "$work/dual-mono.wav" <<'PY' || fail "no mono signal"
import sys, wave
with wave.open(sys.argv[1]) as demo:
    width, rate, frames = demo.getsampwidth(), demo.getframerate(), demo.readframes(demo.getnframes())
left = b"".join(frames[i:i + width] for i in range(0, len(frames), 2 * width))
for path, channels, data in ((sys.argv[2], 1, left),
                             (sys.argv[3], 2, b"".join(left[i:i + width] * 2 for i in range(0, len(left), width)))):
    with wave.open(path, "wb") as out:
        out.setnchannels(channels), out.setsampwidth(width), out.setframerate(rate), out.writeframes(data)
PY
"$renderer" --preset "$preset" "$work/dual-mono.wav" "$work/mono-rendered.wav" >/dev/null || fail "the renderer failed"
pw-cli create-node adapter '{ factory.name = support.null-audio-sink node.name = hushwell-test-mono-mic
    media.class = Audio/Source/Virtual audio.position = [ MONO ] object.linger = true }' >/dev/null
until_true 10 "the mono virtual source did not appear" has_node hushwell-test-mono-mic
pactl set-default-source hushwell-test-mono-mic || fail "the mono source cannot be the default"
mic=hushwell-test-mono-mic mic_side=MONO mic_sides=MONO feed_file=mono.wav
record_equal mono-rendered.wav mono-recorded pw_recorder ||
    fail "from a mono microphone the chain does not sound like the renderer on that signal in both channels"
echo "ok: a mono microphone is de-essed on both channels of 'Hushwell microphone', as the renderer renders it"

# 5. Stopped and started while it is recorded and the signal plays.
feed
cycles=0
while [ "$cycles" -lt 50 ]; do
    start_chain
    pw-record --target hushwell_microphone "$work/cycle.wav" 2>/dev/null &
    recorder_pid=$!
    until_true 10 "the recorder was not linked (cycle $((cycles + 1)))" \
        sh -c 'pw-link -l | grep -A1 -x hushwell_microphone:capture_FL | grep -q -- "->"'
    stop_chain "cycle $((cycles + 1))"
    kill -TERM "$recorder_pid"
    wait "$recorder_pid"
    cycles=$((cycles + 1))
done
kill "$feed_pid" 2>/dev/null
wait "$feed_pid" 2>/dev/null
grep -qi -e "segfault" -e "signal" "$work/chain.log" && fail "the chain's log tells of a fault"
echo "ok: the chain stopped and started 50 times, recorded, and ended cleanly each time"
