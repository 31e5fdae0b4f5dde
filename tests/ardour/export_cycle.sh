#!/bin/sh
# Debian's Ardour, headless, with a private HOME (ardour_home.sh), runs export_cycle.lua in one
# process: a stereo track with Hushwell's LV2 and then its VST3 inserted after the test signal is
# exported, exported again with both deactivated, reactivated, saved, closed, reopened and exported
# once more. The process runs under a memory checker:
#   valgrind  memcheck over the Release build (every error, with 40 callers, as XML)
#   asan      the bundles of the sanitized build (make sanitize), the ASan runtime preloaded into
#             Ardour, which is not built with it; UBSan's reports count too
#   none      no checker
# Every report is counted, and apart those whose stacks pass through Hushwell's binaries; the run
# fails on any of those, or when an export is missing or wrong: "deactivated" equals "plain", and
# "active" and "reopened" equal hushwell-render run over "plain" once per format inserted.
# HUSHWELL_FORMATS="none" runs the same sequence without Hushwell, to show what is Ardour's own.
# Usage: export_cycle.sh valgrind|asan|none <LV2 bundle> <LV2 URI> <VST3 bundle> <hushwell-render> <lv2_cycle_host>
set -u
checker="$1"; lv2="$(realpath "$2")"; uri="$3"; vst3="$(realpath "$4")"; renderer="$(realpath "$5")"; compare="$(realpath "$6")"
formats="${HUSHWELL_FORMATS:-LV2 VST3}"
# Ardour's own binary with the environment /usr/bin/ardour7-lua gives it.
export LD_LIBRARY_PATH=/usr/lib/ardour7 ARDOUR_DATA_PATH=/usr/share/ardour7 ARDOUR_CONFIG_PATH=/etc/ardour7 \
    ARDOUR_DLL_PATH=/usr/lib/ardour7 VAMP_PATH=/usr/lib/ardour7/vamp
case "$checker" in
valgrind)
    command -v valgrind >/dev/null || { echo "FAIL: valgrind is not installed"; exit 1; }
    checked() {
        timeout 1500 valgrind --tool=memcheck --error-limit=no --num-callers=40 --xml=yes --xml-file="$work/report.%p.xml" \
            --log-file="$work/valgrind.%p.log" "$@"
    }
    # Ardour under memcheck is some 30 times slower: one second of signal.
    seconds=1 ;;
asan)
    runtime="$(gcc -print-file-name=libasan.so)"
    [ -f "$runtime" ] || { echo "FAIL: no ASan runtime ($runtime)"; exit 1; }
    # Ardour is not built with ASan: its runtime is preloaded. Leaks are left out: Ardour frees much
    # of its memory only at exit, or never. With that runtime preloaded, Ardour's programs hang at
    # exit (in p11-kit's destructor, without Hushwell too): once the scanner has written its index,
    # or the sequence its last line, the process gets 5 s and is then stopped.
    checked() {
        LD_PRELOAD="$runtime" ASAN_OPTIONS="verify_asan_link_order=0:detect_leaks=0:halt_on_error=0:log_path=$work/report" \
            UBSAN_OPTIONS="print_stacktrace=1:log_path=$work/report" "$@" &
        pid=$! waited=0
        while kill -0 "$pid" 2>/dev/null && [ "$waited" -lt 600 ]; do
            if grep -qs "^ok: closed" "$work/sequence.log" \
                || { [ ! -e "$work/sequence.log" ] && ls "$HOME"/.cache/ardour7/vst/*.v3i >/dev/null 2>&1; }; then
                sleep 5
                kill -0 "$pid" 2>/dev/null || break
                echo "stopped $(basename "$1"), which hung at exit" >&2
                kill -9 "$pid"; wait "$pid"
                return 0
            fi
            sleep 1; waited=$((waited + 1))
        done
        kill -9 "$pid" 2>/dev/null
        wait "$pid"
    }
    seconds=3 ;;
none)
    checked() { timeout 300 "$@"; }
    seconds=3 ;;
*)
    echo "usage: export_cycle.sh valgrind|asan|none LV2-BUNDLE LV2-URI VST3-BUNDLE RENDERER LV2-CYCLE-HOST"; exit 2 ;;
esac
# shellcheck source=tests/ardour/ardour_home.sh
. "$(dirname "$(realpath "$0")")/ardour_home.sh"
if [ "$checker" = asan ]; then
    # Debian 12's Ardour 7.3 does not start with the ASan runtime preloaded, with no plug-in loaded:
    # glibc's gettext lock is left with a negative count of readers, and ARDOUR::init waits on it.
    echo 'print ("started")' | LD_PRELOAD="$runtime" ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0 \
        timeout -s KILL 60 /usr/lib/ardour7/luasession /dev/stdin 2>/dev/null | grep -q "^started" \
        || fail "Ardour does not start with the ASan runtime preloaded: use the valgrind run"
fi
ours="$HOME/.lv2/$(basename "$lv2")/|$HOME/.vst3/$(basename "$vst3")/"

# Counts the reports in the checker's logs, which start at a line matching $1 and end before the next
# one or at the end; prints "<all> <through Hushwell>".
count_reports() {
    cat "$work"/report.* 2>/dev/null | awk -v start="$1" -v ours="$ours" '
        $0 ~ start { total++; if (mine) hushwell++; mine = 0 }
        $0 ~ ours { mine = 1 }
        END { if (mine) hushwell++; print total + 0, hushwell + 0 }'
}

HUSHWELL_SESSION_DIR="$work/session" HUSHWELL_EXPORT_DIR="$work/export" HUSHWELL_LV2_URI="$uri" \
    HUSHWELL_FORMATS="$formats" HUSHWELL_SECONDS="$seconds" \
    checked /usr/lib/ardour7/luasession "$here/export_cycle.lua" >"$work/sequence.log" 2>&1
code=$?
case "$checker" in
    # memcheck's errors, and a fatal signal with the stack it met
    valgrind) counts="$(count_reports '<error>|<fatal_signal>')" ;;
    asan) counts="$(count_reports 'ERROR: AddressSanitizer|runtime error:')" ;;
    none) counts="0 0" ;;
esac
reports="${counts% *}"; through_hushwell="${counts#* }"
grep "^ok:\|^FAIL:" "$work/sequence.log"
echo "Ardour ended with $code; $checker reports: $reports, through Hushwell: $through_hushwell (formats: $formats)"
[ "$through_hushwell" -eq 0 ] || { cat "$work"/valgrind.*.log "$work"/report.* 2>/dev/null; fail "$through_hushwell reports pass through Hushwell"; }
grep -q "^ok: closed" "$work/sequence.log" || { cat "$work/sequence.log"; fail "the sequence did not reach its end"; }

cd "$work/export" || fail "no exports"
[ "$(stat -c %s plain.wav)" -gt $((seconds * 48000 * 8)) ] || fail "the plain export holds less than $seconds s"
cp plain.wav expected.wav
for format in $formats; do
    [ "$format" = none ] && continue
    "$renderer" expected.wav next.wav >/dev/null || fail "the renderer failed"
    mv next.wav expected.wav
done
[ "$formats" = none ] || ! "$compare" compare plain.wav expected.wav >/dev/null 2>&1 \
    || fail "the de-essed signal equals the plain one: the test signal is silent"
for pair in active:expected reopened:expected deactivated:plain; do
    "$compare" compare "${pair%%:*}.wav" "${pair#*:}.wav" || fail "the ${pair%%:*} export differs from ${pair#*:}"
done
echo "ok: the exports active, deactivated and reopened are as they must be"

# Each session's instances, one per format, were destroyed when it closed (the scanner's and the
# renderer's log theirs too).
inserted="$(echo "$formats" | wc -w)"; [ "$formats" = none ] && inserted=0
created="$(cat "$APPDATA/Tamo Audio/diag/"*.log | grep -c "processor CTOR")"
destroyed="$(cat "$APPDATA/Tamo Audio/diag/"*.log | grep -c "processor DTOR")"
if [ "$created" -lt $((2 * inserted)) ] || [ "$destroyed" -ne "$created" ]; then
    fail "$created processors created, $destroyed destroyed"
fi
echo "ok: $created processors created and destroyed"
