#!/bin/sh
# Installs Hushwell from this folder: for you alone by default, for every user with --system.
#
#   ./install.sh            VST3 in ~/.vst3, LV2 in ~/.lv2, CLAP in ~/.clap, programs in ~/.local/bin
#   sudo ./install.sh --system
#                           VST3 in /usr/local/lib/vst3, LV2 in /usr/local/lib/lv2, CLAP in
#                           /usr/local/lib/clap, programs in /usr/local/bin
#
# Manual pages go to ~/.local/share/man/man1 (or /usr/local/share/man/man1). The PipeWire
# microphone (hushwell-microphone, off until you turn it on) puts its data in ~/.local/share/hushwell,
# its user unit in ~/.config/systemd/user and its settings in ~/.config/pipewire (or
# /usr/local/share/hushwell, /usr/local/lib/systemd/user and /etc/pipewire). ./uninstall.sh removes
# all of it again; your presets, settings and logs are never touched.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
[ -f "$here/places.sh" ] || { echo "install.sh: $here/places.sh is missing; unpack the whole archive again" >&2; exit 1; }
. "$here/places.sh"
choose_places "$@"

for item in Hushwell.vst3 Hushwell.lv2 Hushwell.clap Hushwell hushwell-render man/Hushwell.1 man/hushwell-render.1 \
    man/hushwell-microphone.1 microphone/hushwell-microphone microphone/hushwell-microphone.conf \
    microphone/hushwell-microphone.service microphone/microphone-presets.tsv; do
    if [ ! -e "$here/$item" ]; then
        echo "install.sh: $here/$item is missing; unpack the whole archive again" >&2
        exit 1
    fi
done

mkdir -p "$vst3" "$lv2" "$clap" "$bin" "$man" "$data" "$units" "$pipewire" || {
    echo "install.sh: cannot create the folders (for --system, run it with sudo)" >&2
    exit 1
}

# A bundle is replaced as a whole, so no file of an older version stays inside it.
replace_bundle() # source target-folder
{
    rm -rf "$2/$(basename "$1").new"
    cp -R "$1" "$2/$(basename "$1").new"
    rm -rf "$2/$(basename "$1")"
    mv "$2/$(basename "$1").new" "$2/$(basename "$1")"
}
replace_bundle "$here/Hushwell.vst3" "$vst3"
replace_bundle "$here/Hushwell.lv2" "$lv2"
cp "$here/Hushwell.clap" "$clap/Hushwell.clap.new"
chmod 644 "$clap/Hushwell.clap.new"
mv "$clap/Hushwell.clap.new" "$clap/Hushwell.clap"
for program in Hushwell hushwell-render; do
    cp "$here/$program" "$bin/$program.new"
    chmod 755 "$bin/$program.new"
    mv "$bin/$program.new" "$bin/$program"
done
for page in Hushwell.1 hushwell-render.1 hushwell-microphone.1; do
    cp "$here/man/$page" "$man/$page"
    chmod 644 "$man/$page"
done
cp "$here/microphone/hushwell-microphone" "$bin/hushwell-microphone.new"
chmod 755 "$bin/hushwell-microphone.new"
mv "$bin/hushwell-microphone.new" "$bin/hushwell-microphone"
for file in hushwell-microphone.conf microphone-presets.tsv; do
    cp "$here/microphone/$file" "$data/$file"
    chmod 644 "$data/$file"
done
cp "$here/microphone/hushwell-microphone.service" "$units/"
chmod 644 "$units/hushwell-microphone.service"
# The microphone's settings are the user's: written with the defaults only when there are none.
if [ ! -e "$pipewire/hushwell-microphone.conf" ]; then
    cp "$here/microphone/hushwell-microphone.conf" "$pipewire/"
    chmod 644 "$pipewire/hushwell-microphone.conf"
fi

echo "Hushwell installed:"
echo "  VST3      $vst3/Hushwell.vst3"
echo "  LV2       $lv2/Hushwell.lv2"
echo "  CLAP      $clap/Hushwell.clap"
echo "  programs  $bin/Hushwell, $bin/hushwell-render, $bin/hushwell-microphone"
echo "  manuals   $man/Hushwell.1, $man/hushwell-render.1"
echo "Rescan plug-ins in your host; Hushwell is listed under \"velmora\"."
case ":$PATH:" in
    *":$bin:"*|*":$bin/:"*) ;;
    *) echo "note: $bin is not on your PATH; add it (for example in ~/.profile) to run hushwell-render by name." ;;
esac
