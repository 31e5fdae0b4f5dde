#!/bin/sh
# The CLAP's render with parameter events equals the renderer's at the same settings: the demo
# signal, stereo and mono, rendered by hushwell-render (32-bit float WAV, its default) and by our CLAP host in
# random blocks with events inside them (hushwell-clap-host render checks the rest).
#   render_compare.sh CLAP_HOST PLUGIN.clap RENDER DEMO_SIGNAL
set -eu
host=$1; plugin=$2; render=$3; demo=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME="$work" XDG_STATE_HOME="$work/state"
"$demo" "$work/demo.wav" >/dev/null
status=0
for channels in stereo mono; do
    input="$work/demo.wav"
    if [ $channels = mono ]; then
        "$host" mono-of "$work/demo.wav" "$work/demo-mono.wav" # its left channel
        input="$work/demo-mono.wav"
    fi
    for settings in "freq=7500 threshold=-36 range=14" "freq=4200 threshold=-48 range=20 listen=1"; do
        # shellcheck disable=SC2086
        "$render" $(printf -- '--set %s ' $settings) "$input" "$work/reference.wav" >/dev/null
        echo "== $channels, $settings"
        # shellcheck disable=SC2086
        "$host" render "$plugin" "$input" "$work/reference.wav" $settings || status=1
    done
done
exit $status
