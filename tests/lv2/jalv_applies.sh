#!/bin/sh
# jalv, the LV2 reference host, headless on a dummy JACK server of its own, with a private HOME and
# only the built bundle on its LV2 path: it lists the 16 factory presets; started with other
# settings, "Default" brings the defaults back; "Vocals - Male Strong" sets its values, and the
# demo signal played through jalv then equals hushwell-render's output with that preset.
# Usage: jalv_applies.sh BUNDLE URI LOOP COMPARE RENDERER DEMO
#   LOOP     lv2_jack_file_loop (plays a file into JACK ports and records others)
#   COMPARE  lv2_cycle_host (its compare mode)
set -u
bundle="$(realpath "$1")"; uri="$2"; loop="$3"; compare="$4"; renderer="$5"; demo="$6"
for program in jalv jackd jack_lsp; do
    command -v "$program" >/dev/null || { echo "FAIL: $program is not installed (scripts/install-deps.sh)"; exit 1; }
done
work="$(mktemp -d)"
jackd_pid=""; jalv_pid=""
cleanup() {
    exec 3>&- 2>/dev/null
    stop_dummy_jack "$jalv_pid"
    wait
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; echo "--- jalv:"; cat "$work/jalv.log" 2>/dev/null; exit 1; }
. "$(dirname "$0")/../support/dummy_jack.sh"

export HOME="$work/home" APPDATA="$work/appdata"
mkdir -p "$HOME/.lv2" "$APPDATA"
cp -r "$bundle" "$HOME/.lv2/"
export LV2_PATH="$HOME/.lv2"

start_dummy_jack jalv

# jalv reads its commands from stdin: a pipe this script keeps open on descriptor 3.
mkfifo "$work/commands"
# Line-buffered: its answers are read while it runs.
stdbuf -oL jalv -n hushwell-jalv -x -c freq=8250 -c threshold=-42 -c range=3 "$uri" <"$work/commands" >"$work/jalv.log" 2>&1 &
jalv_pid=$!
exec 3>"$work/commands"

# Sends a command and prints what jalv answered to it, once LINES lines have come (within 10 s).
ask() {
    command="$1"; lines="$2"
    offset=$(wc -c <"$work/jalv.log")
    echo "$command" >&3
    tries=0
    while :; do
        answer=$(tail -c +$((offset + 1)) "$work/jalv.log")
        [ "$(printf '%s\n' "$answer" | grep -c .)" -ge "$lines" ] && break
        tries=$((tries + 1))
        [ "$tries" -le 100 ] || fail "no answer to '$command'"
        sleep 0.1
    done
    sleep 0.2
    tail -c +$((offset + 1)) "$work/jalv.log" | sed 's/^> //'
}

# The five control values jalv shows, as "bypass freq threshold range listen".
controls() {
    ask controls 5 | awk '$2 == "=" { v[$1] = $3 + 0 } END { print v["bypass"], v["freq"], v["threshold"], v["range"], v["listen"] }'
}

presets=$(ask presets 16 | grep -F "$uri" | grep -E ' \(.*\)$')
count=$(printf '%s\n' "$presets" | grep -c .)
[ "$count" -eq 16 ] || fail "jalv lists $count presets instead of 16: $presets"
preset_uri() { printf '%s\n' "$presets" | grep -F " ($1)" | cut -d' ' -f1; }
echo "ok: jalv lists 16 presets"

[ "$(controls)" = "0 8250 -42 3 0" ] || fail "jalv did not start with the settings given: $(controls)"
ask "preset $(preset_uri Default)" 0 >/dev/null
got=$(controls)
[ "$got" = "0 6000 -30 12 0" ] || fail "Default gave '$got' (bypass freq threshold range listen)"
echo "ok: Default sets the defaults: $got"

ask "preset $(preset_uri 'Vocals - Male Strong')" 0 >/dev/null
got=$(controls)
[ "$got" = "0 5200 -34 14 0" ] || fail "Vocals - Male Strong gave '$got' (bypass freq threshold range listen)"
echo "ok: Vocals - Male Strong sets $got"

# jalv's audio ports, in its order, inputs and outputs.
ports() {
    jack_lsp -p -t hushwell-jalv: | awk -v want="$1" '
        /^[^ \t]/ { port = $0; wanted = 0; next }
        /properties:/ { wanted = index($0, want ",") > 0; next }
        / audio$/ && wanted { list = list (list ? "," : "") port }
        END { print list }'
}
inputs=$(ports input); outputs=$(ports output)
[ -n "$inputs" ] && [ -n "$outputs" ] || fail "jalv shows no audio ports: $(jack_lsp -p)"

"$demo" "$work/demo.wav" >/dev/null || fail "no demo signal"
"$renderer" --block 512 --preset "Vocals - Male Strong" "$work/demo.wav" "$work/rendered.wav" >/dev/null \
    || fail "the renderer failed"
record_equal_to "$loop" "$compare" jalv "$work/demo.wav" "$work/jalv-out.wav" "$work/rendered.wav" "$inputs" "$outputs"

exec 3>&-
wait_for_exit "$jalv_pid" 10 "jalv did not quit at the end of its input"
jalv_pid=""
echo "ok: through jalv with its preset applied, the demo signal equals the renderer's output"
