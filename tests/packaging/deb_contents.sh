#!/bin/sh
# The .deb unpacked with dpkg-deb -x into a temporary root: the Debian places, man pages, desktop
# entry, icon and copyright, dependencies computed from the binaries, and its VST3, LV2 and CLAP
# loaded by the host tests, its renderer run.
#
#   deb_contents.sh PACKAGES_DIR PLUGIN_HOST_TESTS CLAP_HOST
set -eu

packages=$1 host_tests=$2 clap_host=$3
deb=$(ls "$packages"/hushwell_*_amd64.deb)
root=$(mktemp -d "${TMPDIR:-/tmp}/hushwell-deb-XXXXXX")
trap 'rm -rf "$root"' EXIT
fail() { echo "FAILED: $*"; exit 1; }

dpkg-deb -x "$deb" "$root"
for item in usr/lib/vst3/Hushwell.vst3/Contents/x86_64-linux/Hushwell.so usr/lib/lv2/Hushwell.lv2/libHushwell.so \
    usr/lib/lv2/Hushwell.lv2/manifest.ttl usr/lib/lv2/Hushwell.lv2/presets.ttl usr/lib/clap/Hushwell.clap usr/bin/Hushwell usr/bin/hushwell-render \
    usr/share/man/man1/Hushwell.1.gz usr/share/man/man1/hushwell-render.1.gz usr/share/applications/hushwell.desktop \
    usr/share/icons/hicolor/scalable/apps/hushwell.svg usr/share/doc/hushwell/copyright usr/share/doc/hushwell/changelog.gz \
    usr/bin/hushwell-microphone usr/share/hushwell/hushwell-microphone.conf usr/share/hushwell/microphone-presets.tsv \
    usr/share/pipewire/hushwell-microphone.conf usr/lib/systemd/user/hushwell-microphone.service; do
    [ -f "$root/$item" ] || fail "$item is missing from the package"
done
head -n 1 "$root/usr/share/doc/hushwell/copyright" | grep -q "^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" ||
    fail "the copyright file is not in Debian's machine-readable format"
grep -q "^Icon=hushwell$" "$root/usr/share/applications/hushwell.desktop" || fail "the desktop entry names no icon"

depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
echo "$depends" | grep -q "libc6 (>= " || fail "the dependencies do not name glibc"
echo "$depends" | grep -q "libpng16-16" || fail "libpng is neither linked in nor a dependency"
if echo "$depends" | grep -q -e "libstdc++" -e "libgcc-s"; then
    fail "the package depends on the C++ runtime, which should be linked in"
fi
[ "$(dpkg-deb -f "$deb" Version)" = "$(basename "$deb" | sed 's/^hushwell_\(.*\)_amd64.deb$/\1/')" ] ||
    fail "the package's version differs from its file name"

HUSHWELL_TEST_VST3_BUNDLE="$root/usr/lib/vst3/Hushwell.vst3" HUSHWELL_TEST_LV2_BUNDLE="$root/usr/lib/lv2/Hushwell.lv2" "$host_tests"
home=$root/home
mkdir -p "$home"
HOME="$home" "$clap_host" checks "$root/usr/lib/clap/Hushwell.clap" >"$root/clap.log" || { cat "$root/clap.log"; fail "the packaged CLAP fails the CLAP host's checks"; }
tail -n 1 "$root/clap.log"
HOME="$home" "$root/usr/bin/hushwell-render" --list-presets | grep -q "Drums - Hi-Hat Tamer" ||
    fail "the packaged renderer did not list the factory presets"
[ "$(HOME="$home" "$root/usr/bin/hushwell-microphone" presets | wc -l)" -eq 16 ] ||
    fail "the packaged hushwell-microphone does not list the 16 factory presets"
echo "deb: unpacked, loaded by the host tests, renderer runs"
