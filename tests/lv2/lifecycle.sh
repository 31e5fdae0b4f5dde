#!/bin/sh
# The built LV2 bundle in a bare lilv host (lv2_cycle_host), with a private HOME and APPDATA:
#   lifecycle.sh audacity HOST BUNDLE URI RENDERER DEMO   what Audacity 3.2 offers: the plug-in
#       instantiates and, with its control ports at their defaults, at other values, and switched off
#       through lv2:enabled, its output equals hushwell-render's with the same settings (same
#       512-sample blocks); so does a state restored into an instance whose ports stay at defaults
#   lifecycle.sh presets HOST BUNDLE URI RENDERER DEMO    a factory preset of the bundle, applied
#       through lilv's state API as hosts do over other port settings, sounds like hushwell-render
#       with that preset
#   lifecycle.sh ui HOST BUNDLE URI                       (on a display) the plug-in's editor in a
#       window of the host's: what the plug-in changes reaches the host's ports once
#   lifecycle.sh valgrind HOST BUNDLE URI                 instances made, restarted and freed again
#       and again, then the process left with two still running; valgrind must find no invalid
#       access or free
#   lifecycle.sh sanitizers HOST BUNDLE URI               the same, with the host and the bundle
#       built with the sanitizers, which stop it at any fault
set -u
mode="$1"; host="$2"; bundle="$3"; uri="$4"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export HOME="$work/home" APPDATA="$work/appdata"
mkdir -p "$HOME" "$APPDATA"

case "$mode" in
audacity)
    renderer="$5"; demo="$6"
    "$demo" "$work/demo.wav" >/dev/null || { echo "FAIL: no demo signal"; exit 1; }
    # name | the renderer's settings | the host's port settings | first frame compared
    # The renderer sets its parameters before the processor is prepared; a host sets its ports after,
    # so the listen and bypass switches make their 30 ms crossfade first: compared after it.
    # A restored state keeps its settings, also a switched-off bypass, while the ports stay at their
    # defaults and lv2:enabled at on.
    while IFS='|' read -r how name rendered ported from; do
        # shellcheck disable=SC2086 # the settings are words
        "$renderer" --block 512 $rendered "$work/demo.wav" "$work/$name-rendered.wav" >/dev/null \
            || { echo "FAIL: the renderer failed ($name)"; exit 1; }
        # shellcheck disable=SC2086
        "$host" "$how" "$bundle" "$uri" "$work/demo.wav" "$work/$name-hosted.wav" $ported \
            && "$host" compare "$work/$name-hosted.wav" "$work/$name-rendered.wav" "$from" \
            || { echo "FAIL: $name"; exit 1; }
    done <<EOF
audacity|defaults|||0
audacity|settings|--set freq=8250 --set threshold=-41.5 --set range=18|freq=8250 threshold=-41.5 range=18|0
audacity|listen|--set freq=4000 --set listen=1|freq=4000 listen=1|2048
audacity|bypass-port|--set bypass=1|bypass=1|2048
audacity|host-disabled|--set bypass=1|enabled=0|2048
restored|restored-settings|--set freq=8250 --set threshold=-41.5|freq=8250 threshold=-41.5|0
restored|restored-bypass|--set bypass=1 --set freq=3000|bypass=1 freq=3000|2048
EOF
    ;;
presets)
    renderer="$5"; demo="$6"
    "$demo" "$work/demo.wav" >/dev/null || { echo "FAIL: no demo signal"; exit 1; }
    # preset | the renderer's settings after it | the ports it is applied over | first frame compared
    # A preset sets the four parameters from its own values, whatever the ports held, and leaves
    # the power switch alone (its 30 ms crossfade comes first, so compared after it).
    n=0
    while IFS='|' read -r label rendered ported from; do
        n=$((n + 1))
        # shellcheck disable=SC2086 # the settings are words
        "$renderer" --block 512 --preset "$label" $rendered "$work/demo.wav" "$work/$n-rendered.wav" >/dev/null \
            || { echo "FAIL: the renderer failed ($label)"; exit 1; }
        # shellcheck disable=SC2086
        "$host" preset "$bundle" "$uri" "$work/demo.wav" "$work/$n-hosted.wav" "$label" $ported \
            && "$host" compare "$work/$n-hosted.wav" "$work/$n-rendered.wav" "$from" \
            || { echo "FAIL: $label over $ported"; exit 1; }
    done <<EOF
Vocals - Male Strong||freq=8250 threshold=-42 range=3|0
Default||freq=8250 threshold=-42 range=3 listen=1|0
Creative - Soft Focus|--set bypass=1|bypass=1 freq=2500|2048
EOF
    ;;
ui)
    "$host" ui "$bundle" "$uri" || exit 1
    ;;
valgrind|sanitizers)
    checker=""
    if [ "$mode" = valgrind ]; then
        command -v valgrind >/dev/null || { echo "FAIL: valgrind is not installed"; exit 1; }
        checker="valgrind -q --error-exitcode=9 --exit-on-first-error=no"
    fi
    for run in cycles exit-alive; do
        $checker "$host" "$run" "$bundle" "$uri" 4 >"$work/$run.log" 2>&1
        code=$?
        cat "$work/$run.log"
        [ "$code" -eq 0 ] || { echo "FAIL: $run ended with $code"; exit 1; }
    done
    grep -h "processor DTOR" "$APPDATA/Tamo Audio/diag/"*.log | wc -l | awk '{ exit !($1 >= 8) }' \
        || { echo "FAIL: the freed instances logged no processor DTOR"; exit 1; }
    echo "ok: no invalid access or free, with instances freed and with instances alive at exit ($mode)"
    ;;
*)
    echo "usage: lifecycle.sh audacity|presets|ui|valgrind|sanitizers HOST BUNDLE URI [RENDERER DEMO]"; exit 2 ;;
esac
