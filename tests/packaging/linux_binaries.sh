#!/bin/sh
# The Linux plug-ins and programs as released: the C++ runtime linked in (no libstdc++ or libgcc_s
# needed), nothing needed beyond glibc, the desktop's X11/FreeType/ALSA and the image and audio
# codecs, no glibc symbol newer than the packaging page states, and the modules export only their formats'
# entry points.
#
#   linux_binaries.sh PACKAGING_PAGE VST3_MODULE LV2_MODULE STANDALONE RENDER CLAP_MODULE
set -eu

readme=$1 vst3=$2 lv2=$3 standalone=$4 render=$5 clap=$6
status=0
fail() { echo "FAILED: $*"; status=1; }

# Libraries a Linux desktop with ALSA has; PNG, JPEG, zlib and the audio codecs are named in the
# .deb's dependencies.
allowed='^(libc|libm|libdl|libpthread|librt|ld-linux-x86-64)\.so\.[0-9]+$
^(libX11|libXext|libXrandr|libXinerama|libXcursor|libfreetype|libfontconfig|libasound)\.so\.[0-9]+$
^(libpng16|libjpeg|libz|libsndfile|libFLAC|libvorbis|libvorbisenc|libvorbisfile|libogg)\.so\.[0-9]+$'

for binary in "$vst3" "$lv2" "$clap" "$standalone" "$render"; do
    needed=$(objdump -p "$binary" | awk '$1 == "NEEDED" { print $2 }')
    echo "$(basename "$binary") needs: $(echo $needed)"
    for library in $needed; do
        case $library in
            libstdc++* | libgcc_s*) fail "$binary needs $library: the C++ runtime should be linked in" ;;
            *) echo "$library" | grep -q -E "$allowed" || fail "$binary needs $library, which is not on the list" ;;
        esac
    done
done

# The oldest glibc: the highest GLIBC_ symbol version imported, against the packaging page's statement.
highest=$(objdump -T "$vst3" "$lv2" "$clap" "$standalone" "$render" | sed -n 's/.*GLIBC_\([0-9][0-9.]*\).*/\1/p' |
    sort -t. -k1,1n -k2,2n -k3,3n | tail -n 1)
stated=$(sed -n 's/.*glibc \([0-9][0-9.]*\) or newer.*/\1/p' "$readme" | head -n 1)
echo "highest glibc symbol version imported: $highest; the page states: ${stated:-nothing}"
if [ -z "$stated" ]; then
    fail "the packaging page does not state the oldest glibc (\"glibc X.Y or newer\")"
elif [ "$(printf '%s\n%s\n' "$highest" "$stated" | sort -t. -k1,1n -k2,2n | tail -n 1)" != "$stated" ]; then
    fail "the binaries need glibc $highest, newer than the packaging page's $stated"
fi

exports() { nm -D --defined-only "$1" | awk '{ print $NF }' | sort | tr '\n' ' ' | sed 's/ $//'; }
for check in "$vst3|GetPluginFactory ModuleEntry ModuleExit" "$lv2|lv2_descriptor lv2ui_descriptor" "$clap|clap_entry"; do
    binary=${check%%|*} expected=${check#*|}
    actual=$(exports "$binary")
    echo "$(basename "$binary") exports: $actual"
    [ "$actual" = "$expected" ] || fail "$binary exports \"$actual\", expected only \"$expected\""
done
exit $status
