#!/bin/sh
# Our CLAP host's checks with a home of their own: the plug-in writes its log under it.
#   checks.sh CLAP_HOST PLUGIN.clap
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
HOME="$home" XDG_STATE_HOME="$home/state" "$1" checks "$2"
