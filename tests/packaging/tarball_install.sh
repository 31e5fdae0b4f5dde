#!/bin/sh
# The Linux archive as a user installs it: unpacked, install.sh run with a temporary HOME, the
# plug-ins loaded from ~/.vst3, ~/.lv2 and ~/.clap by the host tests, the renderer run from
# ~/.local/bin, then uninstall.sh removes it all and keeps the user's presets.
#
#   tarball_install.sh PACKAGES_DIR PLUGIN_HOST_TESTS CLAP_HOST
set -eu

packages=$1 host_tests=$2 clap_host=$3
tarball=$(ls "$packages"/hushwell-*-linux-x86_64.tar.gz)
scratch=$(mktemp -d "${TMPDIR:-/tmp}/hushwell-tarball-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAILED: $*"; exit 1; }

tar -xzf "$tarball" -C "$scratch"
[ "$(ls "$scratch" | wc -l)" -eq 1 ] || fail "the archive has more than one top folder"
top=$scratch/$(basename "$tarball" .tar.gz)
for item in Hushwell.vst3 Hushwell.lv2 Hushwell.clap Hushwell hushwell-render man/hushwell-render.1 man/Hushwell.1 README LICENSE \
    OFL-Inter.txt OFL-HankenGrotesk.txt install.sh uninstall.sh places.sh microphone/hushwell-microphone \
    microphone/hushwell-microphone.conf microphone/hushwell-microphone.service microphone/microphone-presets.tsv; do
    [ -e "$top/$item" ] || fail "$item is missing from the archive"
done

home=$scratch/home
mkdir -p "$home"
(cd / && env -u XDG_DATA_HOME HOME="$home" PATH=/usr/bin:/bin "$top/install.sh")
for item in .vst3/Hushwell.vst3/Contents/x86_64-linux/Hushwell.so .lv2/Hushwell.lv2/libHushwell.so \
    .lv2/Hushwell.lv2/manifest.ttl .lv2/Hushwell.lv2/presets.ttl .clap/Hushwell.clap .local/bin/Hushwell .local/bin/hushwell-render .local/share/man/man1/hushwell-render.1 \
    .local/bin/hushwell-microphone .local/share/hushwell/hushwell-microphone.conf .local/share/hushwell/microphone-presets.tsv \
    .config/systemd/user/hushwell-microphone.service .config/pipewire/hushwell-microphone.conf; do
    [ -f "$home/$item" ] || fail "install.sh did not install ~/$item"
done

# The user unit as systemd reads it: known keys only, an ExecStart that exists.
checked=$(XDG_RUNTIME_DIR="$scratch" HOME="$home" systemd-analyze --user verify \
    "$home/.config/systemd/user/hushwell-microphone.service" 2>&1) && [ -z "$checked" ] ||
    fail "systemd finds fault with the installed user unit: $checked"
HUSHWELL_TEST_VST3_BUNDLE="$home/.vst3/Hushwell.vst3" HUSHWELL_TEST_LV2_BUNDLE="$home/.lv2/Hushwell.lv2" "$host_tests"
HOME="$home" "$clap_host" checks "$home/.clap/Hushwell.clap" >"$scratch/clap.log" || { cat "$scratch/clap.log"; fail "the installed CLAP fails the CLAP host's checks"; }
tail -n 1 "$scratch/clap.log"
HOME="$home" "$home/.local/bin/hushwell-render" --list-presets | grep -q "Vocals - Female Strong" ||
    fail "the installed renderer did not list the factory presets"
[ "$(HOME="$home" "$home/.local/bin/hushwell-microphone" presets | wc -l)" -eq 16 ] ||
    fail "the installed hushwell-microphone does not list the 16 factory presets"
(cd / && env -u XDG_CONFIG_HOME HOME="$home" "$home/.local/bin/hushwell-microphone" use "drums - hi-hat tamer" range=9) ||
    fail "the installed hushwell-microphone did not take a preset"
grep -q '"range" *= *9$' "$home/.config/pipewire/hushwell-microphone.conf" ||
    fail "hushwell-microphone did not write its settings into ~/.config/pipewire"

presets="$home/.config/Tamo Audio/Hushwell/Presets"
mkdir -p "$presets"
echo '<?xml version="1.0" encoding="UTF-8"?><PARAMS/>' > "$presets/Kept.tamopreset"
(cd / && HOME="$home" "$top/uninstall.sh")
left=$(cd "$home" && find . -type f | grep -v "^./.config/Tamo Audio/" | grep -v "^./.local/state/Tamo Audio/" |
    grep -vx "./.config/pipewire/hushwell-microphone.conf" || true)
[ -z "$left" ] || fail "uninstall.sh left: $left"
[ -f "$presets/Kept.tamopreset" ] || fail "uninstall.sh removed the user's preset"
echo "archive: installed into a temporary HOME, loaded by the host tests, uninstalled; the preset stayed"
