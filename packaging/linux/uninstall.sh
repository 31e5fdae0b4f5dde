#!/bin/sh
# Removes what install.sh installed: for you alone by default, for every user with --system.
# Your presets, settings (~/.config/Tamo Audio) and logs (~/.local/state/Tamo Audio) stay.
#
#   ./uninstall.sh
#   sudo ./uninstall.sh --system
set -eu

scope=user
case "${1:-}" in
    "") ;;
    --system) scope=system ;;
    -h|--help) sed -n '2,7s/^# \{0,1\}//p' "$0"; exit 0 ;;
    *) echo "uninstall.sh: unknown option $1 (use --system, or nothing for your own account)" >&2; exit 2 ;;
esac

if [ "$scope" = system ]; then
    vst3=/usr/local/lib/vst3 lv2=/usr/local/lib/lv2 bin=/usr/local/bin man=/usr/local/share/man/man1
else
    : "${HOME:?uninstall.sh: HOME is not set}"
    vst3=$HOME/.vst3 lv2=$HOME/.lv2 bin=$HOME/.local/bin man=$HOME/.local/share/man/man1
fi

rm -rf "$vst3/Hushwell.vst3" "$lv2/Hushwell.lv2"
rm -f "$bin/Hushwell" "$bin/hushwell-render" "$man/Hushwell.1" "$man/hushwell-render.1"
echo "Hushwell removed from $vst3, $lv2, $bin and $man; presets, settings and logs stay."
