# Where install.sh puts Hushwell and uninstall.sh takes it away again; both source this file.
#   choose_places [--system|-h|--help]   sets vst3, lv2, clap, bin, man and, for the PipeWire
#                                        microphone, data, units and pipewire (or prints the help and exits)

choose_places()
{
    script=$(basename "$0")
    case "${1:-}" in
        "") scope=user ;;
        --system) scope=system ;;
        -h|--help) sed -n '2,/^set /s/^# \{0,1\}//p' "$0"; exit 0 ;;
        *) echo "$script: unknown option $1 (use --system, or nothing for your own account)" >&2; exit 2 ;;
    esac

    if [ "$scope" = system ]; then
        vst3=/usr/local/lib/vst3 lv2=/usr/local/lib/lv2 clap=/usr/local/lib/clap bin=/usr/local/bin
        man=/usr/local/share/man/man1
        data=/usr/local/share/hushwell units=/usr/local/lib/systemd/user pipewire=/etc/pipewire
    else
        : "${HOME:?$script: HOME is not set}"
        vst3=$HOME/.vst3 lv2=$HOME/.lv2 clap=$HOME/.clap bin=$HOME/.local/bin man=$HOME/.local/share/man/man1
        data=$HOME/.local/share/hushwell units=$HOME/.config/systemd/user pipewire=$HOME/.config/pipewire
    fi
}
