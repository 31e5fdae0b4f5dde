#!/bin/sh
# Removes what install.sh installed: for you alone by default, for every user with --system.
# Your presets, settings (~/.config/Tamo Audio) and logs (~/.local/state/Tamo Audio) stay.
#
#   ./uninstall.sh
#   sudo ./uninstall.sh --system
set -eu

here=$(cd "$(dirname "$0")" && pwd)
. "$here/places.sh"
choose_places "$@"

rm -rf "$vst3/Hushwell.vst3" "$lv2/Hushwell.lv2"
rm -f "$clap/Hushwell.clap"
if [ "$scope" = user ] && command -v systemctl >/dev/null 2>&1; then
    systemctl --user disable --now hushwell-microphone.service >/dev/null 2>&1 || true
fi
rm -f "$bin/Hushwell" "$bin/hushwell-render" "$bin/hushwell-microphone" "$man/Hushwell.1" "$man/hushwell-render.1" \
    "$man/hushwell-microphone.1"
rm -f "$units/hushwell-microphone.service" "$data/hushwell-microphone.conf" "$data/microphone-presets.tsv"
rmdir "$data" 2>/dev/null || true
echo "Hushwell removed from $vst3, $lv2, $clap, $bin, $man, $data and $units;"
echo "presets, settings (the microphone's in $pipewire/hushwell-microphone.conf) and logs stay."
