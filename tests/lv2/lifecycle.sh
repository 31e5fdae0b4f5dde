#!/bin/sh
# The built LV2 bundle in a bare lilv host (lv2_cycle_host), with a private HOME and APPDATA:
#   lifecycle.sh audacity HOST BUNDLE URI RENDERER DEMO   what Audacity 3.2 offers: the plug-in
#       instantiates and its output equals hushwell-render's (same defaults, same 512-sample blocks)
#   lifecycle.sh valgrind HOST BUNDLE URI                 instances made and freed again and again,
#       then the process left with two still running; valgrind must find no invalid access or free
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
    "$renderer" --block 512 "$work/demo.wav" "$work/rendered.wav" >/dev/null || { echo "FAIL: the renderer failed"; exit 1; }
    "$host" audacity "$bundle" "$uri" "$work/demo.wav" "$work/hosted.wav" "$work/rendered.wav" || exit 1
    ;;
valgrind)
    command -v valgrind >/dev/null || { echo "FAIL: valgrind is not installed"; exit 1; }
    for run in cycles exit-alive; do
        valgrind -q --error-exitcode=9 --exit-on-first-error=no "$host" "$run" "$bundle" "$uri" 4 >"$work/$run.log" 2>&1
        code=$?
        cat "$work/$run.log"
        [ "$code" -eq 0 ] || { echo "FAIL: $run ended with $code"; exit 1; }
    done
    grep -h "processor DTOR" "$APPDATA/Tamo Audio/diag/"*.log | wc -l | awk '{ exit !($1 >= 8) }' \
        || { echo "FAIL: the freed instances logged no processor DTOR"; exit 1; }
    echo "ok: no invalid access or free, with instances freed and with instances alive at exit"
    ;;
*)
    echo "usage: lifecycle.sh audacity|valgrind HOST BUNDLE URI [RENDERER DEMO]"; exit 2 ;;
esac
