#!/bin/sh
# Opens the editor of a built plug-in format in the editor host on a display and checks that it
# is the photographed panel with live meters: the clip lamp of the meter window lights during
# the louder first second of the demo signal.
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

for _ in $(seq 100); do [ -s "$work/status" ] && break; sleep 0.1; done
[ -s "$work/status" ] || { echo "FAIL: the host did not start"; cat "$work/host.log"; exit 1; }
sleep 1.5
size="$(sed -n 's/^editor=//p' "$work/status" | tr -d '\r')"
[ "$size" = "560x480" ] || { echo "FAIL: the $format editor opened at $size, not 560x480"; cat "$work/host.log"; exit 1; }
echo "ok: the $format editor opened at $size"
# The lamp stays lit once lit; on a busy machine the first paint may come late.
for _ in $(seq 40); do
    rgb="$(import -window root -crop 1x1+488+71 -depth 8 txt:- | sed -n 's/^0,0: *(\([0-9]*\),\([0-9]*\),\([0-9]*\).*/\1 \2 \3/p')"
    echo "$rgb" | awk '{ exit !($1 > 170 && $2 < 140) }' && break
    sleep 0.25
done
import -window root -crop 560x480+0+0 "$shot"
echo "$rgb" | awk '{ exit !($1 > 170 && $2 < 140) }' || { echo "FAIL: no lit clip lamp at the meter window ($rgb)"; cat "$work/host.log"; exit 1; }
echo "ok: the $format editor shows the panel with live meters"
