#!/bin/sh
# The host's and the X server's CPU, as % of one core, with the editor open and with it closed,
# while audio flows through the plug-in. Each case runs on a fresh virtual display.
# Usage: editor_cpu.sh [BUILD_DIR [SECONDS [VST3|LV2 [BUNDLE]]]]   (defaults: build, 30, VST3, the build's)
# BUNDLE measures another build of the plug-in with this build's host, to compare two builds.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$here/../.." && pwd)
build=$(cd "${1:-build}" && pwd)
seconds=${2:-30}
format=${3:-VST3}
host=$build/bench/editor-cpu/hushwell_editor_cpu_host
case $format in
    VST3) bundle=$build/Hushwell_artefacts/Release/VST3/Hushwell.vst3 ;;
    LV2) bundle=$build/Hushwell_artefacts/Release/LV2/Hushwell.lv2 ;;
    *) echo "format must be VST3 or LV2" >&2; exit 2 ;;
esac
bundle=${4:-$bundle}
for file in "$host" "$bundle" "$build/tools/demo-signal/hushwell-demo-signal"; do
    [ -e "$file" ] || { echo "missing $file: build the benchmarks first" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The plug-in's per-user files (scale, logs) go to the temporary folder, not the user's.
export HOME="$work" APPDATA="$work/appdata"
"$build/tools/demo-signal/hushwell-demo-signal" "$work/demo.wav" >/dev/null

# One case, inside the display: prints "<host ticks> <X server ticks> <ticks per second>".
cat >"$work/measure.sh" <<'MEASURE'
#!/bin/sh
set -eu
work=$1 seconds=$2; shift 2
rm -f "$work/stop"
"$@" "$work/stop" >"$work/host.log" 2>&1 &
host=$!
for _ in $(seq 100); do grep -q ready "$work/host.log" && break; sleep 0.1; done
sleep 3 # the editor's first paints and the typeface cache are not the steady state
# This display's server, not another program's (xvfb-run starts it as "Xvfb :N ...").
server=$(pgrep -f "^Xvfb ${DISPLAY%.*}( |\$)" | head -n 1)
[ -n "$server" ] || { echo "no X server found for $DISPLAY" >&2; exit 1; }
ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
h0=$(ticks "$host"); x0=$(ticks "$server")
sleep "$seconds"
h1=$(ticks "$host"); x1=$(ticks "$server")
touch "$work/stop"
wait "$host"
echo "$((h1 - h0)) $((x1 - x0)) $(getconf CLK_TCK)"
MEASURE

echo "editor CPU, $format, ${seconds} s with audio flowing (% of one core)"
for mode in closed open; do
    set -- $("$source_dir/tests/support/run_with_display.sh" sh "$work/measure.sh" "$work" "$seconds" \
        "$host" "$format" "$bundle" "$work/demo.wav" "$mode")
    awk -v mode="$mode" -v h="$1" -v x="$2" -v hz="$3" -v s="$seconds" 'BEGIN {
        printf "  editor %-6s host %5.2f %%  X server %5.2f %%  together %5.2f %%\n",
               mode, 100 * h / hz / s, 100 * x / hz / s, 100 * (h + x) / hz / s }'
done
