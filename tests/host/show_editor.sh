#!/bin/sh
# Opens the editor of a built plug-in format in the editor host on a display and checks that it
# is the photographed panel with live meters: the clip lamp of the meter window lights during
# the louder first second of the demo signal (read from the editor's map of its controls in the
# host's status file); the screenshot is for the eye.
# Usage: show_editor.sh <editor host> <VST3|LV2> <VST3 bundle or LV2 bundle> <demo-signal tool> <screenshot>
host="$1"; format="$2"; bundle="$(realpath "$3")"; demo="$4"; shot="$5"
work="$(mktemp -d)"
mkdir -p "$(dirname "$shot")"
trap 'touch "$work/stop"; wait; rm -rf "$work"' EXIT

export HOME="$work" APPDATA="$work/appdata"
# Another vendor's plug-in installed for this user, listed before Hushwell (its URI sorts first):
# the host must pick Hushwell by its URI all the same.
mkdir -p "$work/.lv2/decoy-synth.lv2"
cat >"$work/.lv2/decoy-synth.lv2/manifest.ttl" <<'TTL'
@prefix doap: <http://usefulinc.com/ns/doap#> .
@prefix lv2: <http://lv2plug.in/ns/lv2core#> .
<http://example.org/decoy-synth> a lv2:Plugin, lv2:InstrumentPlugin ;
    doap:name "Decoy Synth" ;
    lv2:binary <decoy-synth.so> .
TTL
"$demo" "$work/demo.wav" >/dev/null || { echo "no demo signal"; exit 1; }
"$host" "$format" "$bundle" "$work/demo.wav" "$work/status" "$work/stop" >"$work/host.log" 2>&1 &

. "$(dirname "$0")/editor_status.sh"
wait_until 10 shown meters || fail "the host did not show the $format editor"
expect_is editor 560x480 "the $format editor opened at its base size"
# The lamp stays lit once lit; on a busy machine the first paint may come late.
expect_text input-level clip "the $format editor's meters run: the louder first second lit the input clip lamp"
import -window root -crop 560x480+0+0 "$shot"
