#!/bin/sh
# One public plug-in validator on a built Hushwell, in a home of its own (and, for the Windows
# programs, a Wine prefix of its own), so that nothing of the user's is read or written. Passes when
# the validator passes and what it validated is Hushwell by velmora.
#
#   validate.sh vst3 VALIDATOR BUNDLE                       Steinberg's validator, extensive tests (-e)
#   validate.sh pluginval PLUGINVAL BUNDLE headless|editor [SEED]
#                                                           strictness 10; the editor tests need a
#                                                           display; SEED shuffles the order
#   validate.sh lv2lint LV2LINT BUNDLE URI                  every check shown (-S all), no FAIL
#
# A VALIDATOR or PLUGINVAL ending in .exe is the Windows build, run under wine64 on the Windows
# bundle (pluginval.exe needs a display even headless: Wine makes JUCE's hidden message window there).
set -u
kind=$1; tool=$2; bundle=$3

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share" \
    XDG_STATE_HOME="$work/home/.local/state" XDG_CACHE_HOME="$work/home/.cache"
unset APPDATA
mkdir -p "$HOME"
log="$work/output.txt"

fail() { echo "FAILED: $*"; exit 1; }

[ -x "$tool" ] || fail "$tool is missing"
[ -e "$bundle" ] || fail "the plug-in $bundle is missing (build it first)"
bundle=$(cd "$bundle" && pwd) # the bundle folder, as an absolute path without ".."

case "$tool" in
*.exe)
    wine=$(command -v wine64 || true)
    [ -n "$wine" ] || [ ! -x /usr/lib/wine/wine64 ] || wine=/usr/lib/wine/wine64
    [ -n "$wine" ] || fail "wine64 is not installed (scripts/install-deps.sh installs it)"
    WINEPREFIX="$work/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
    export WINEPREFIX WINEDEBUG WINEDLLOVERRIDES
    "$wine" wineboot --init >/dev/null 2>&1 || true
    target="Z:$(echo "$bundle" | tr / '\\')"
    ;;
*)
    wine=""
    target=$bundle
    ;;
esac

# Runs the tool with these arguments; its output is shown and kept in $log; returns its status.
run_tool() {
    {
        status=0
        if [ -n "$wine" ]; then "$wine" "$tool" "$@" 2>&1 || status=$?; else "$tool" "$@" 2>&1 || status=$?; fi
        echo "$status" >"$work/status"
    } | tee "$log"
    return "$(cat "$work/status")"
}

found() { grep -q -e "$1" "$log"; }

case "$kind" in
vst3)
    run_tool -e "$target"
    status=$?
    found "vendor = velmora" && found "name = Hushwell" || fail "the validator did not load Hushwell by velmora"
    result=$(grep "Result: " "$log" | tail -n 1)
    [ -n "$result" ] || fail "the validator gave no result (status $status)"
    case "$result" in *" 0 tests failed"*) ;; *) fail "$result" ;; esac
    [ "$status" -eq 0 ] || fail "the validator ended with status $status"
    echo "passed: $result"
    ;;
pluginval)
    mode=$4; seed=${5:-}
    set -- --strictness-level 10 --timeout-ms 600000 --validate "$target"
    [ "$mode" = editor ] || set -- --skip-gui-tests "$@"
    [ -z "$seed" ] || set -- --randomise --random-seed "$seed" "$@"
    run_tool "$@"
    status=$?
    found "velmora: Hushwell" || fail "pluginval did not load Hushwell by velmora"
    if [ "$status" -ne 0 ] || found '^!!!' || found '\*\*\* FAILED'; then
        fail "pluginval: $(grep -e '^!!!' "$log" | head -n 5 | tr '\n' ' ')(status $status)"
    fi
    echo "passed: pluginval at strictness 10, $mode${seed:+, random order with seed $seed}"
    ;;
lv2lint)
    uri=$4
    # A folder of its own holding only this bundle, the LV2 specifications beside it.
    mkdir -p "$work/lv2"
    cp -r "$bundle" "$work/lv2/"
    LV2_PATH="$work/lv2:/usr/lib/lv2" run_tool -S all "$uri"
    status=$?
    found "$uri" || fail "lv2lint did not check $uri"
    echo "lv2lint warnings:"
    grep -A 2 -e '\[WARN\]' "$log" | grep -v -e '^--$' -e 'seeAlso' || echo "  none"
    [ "$status" -eq 0 ] || fail "lv2lint found a FAIL (status $status)"
    echo "passed: lv2lint, no FAIL"
    ;;
*)
    fail "unknown validator kind $kind"
    ;;
esac
