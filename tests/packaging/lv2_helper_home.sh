#!/bin/sh
# The build runs JUCE's LV2 Turtle helper, which creates the processor and its editor, after
# linking the LV2 plug-in. This runs that very command of the build again, on a copy of the
# plug-in, as a user with a fresh home would: the Turtle must be written and the home stay empty.
#
#   lv2_helper_home.sh NINJA BUILD_DIR LV2_MODULE
set -eu

ninja=$1 build=$2 module=$3
scratch=$(mktemp -d "${TMPDIR:-/tmp}/hushwell-lv2-helper-XXXXXX")
trap 'rm -rf "$scratch"' EXIT

# The link command of the LV2 plug-in ends with its post-build steps, joined by " && "; the helper
# step is a program given nothing but the plug-in's path.
helper=$("$ninja" -C "$build" -t commands Hushwell_LV2 | tail -n 1 | sed 's/ && /\n/g' |
    awk -v module="$module" 'NF == 2 && $2 == module { print $1 }' | head -n 1)
if [ -z "$helper" ]; then
    echo "FAILED: no post-build step of Hushwell_LV2 runs a helper on $module"
    exit 1
fi
echo "the build's LV2 helper step: $helper <module>"

home=$scratch/home
bundle=$scratch/Hushwell.lv2
mkdir -p "$home" "$bundle"
cp "$module" "$bundle/"
(cd "$scratch" && env -u APPDATA -u XDG_CONFIG_HOME -u XDG_CACHE_HOME -u XDG_DATA_HOME -u XDG_STATE_HOME \
    -u XDG_RUNTIME_DIR HOME="$home" "$helper" "$bundle/$(basename "$module")") >/dev/null 2>&1 || {
    echo "FAILED: the helper step failed"
    exit 1
}

status=0
[ -f "$bundle/manifest.ttl" ] && [ -f "$bundle/dsp.ttl" ] || { echo "FAILED: the helper wrote no Turtle"; status=1; }
written=$(cd "$home" && find . -mindepth 1 | sort)
if [ -n "$written" ]; then
    echo "FAILED: the build's helper wrote into the user's home:"
    echo "$written"
    status=1
fi
[ $status -ne 0 ] || echo "the helper wrote the Turtle and nothing into the home"
exit $status
