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
rm -f "$bin/Hushwell" "$bin/hushwell-render" "$man/Hushwell.1" "$man/hushwell-render.1"
echo "Hushwell removed from $vst3, $lv2, $clap, $bin and $man; presets, settings and logs stay."
