#!/bin/sh
# Runs a command and, while it runs, prints a line every 30 s, so that a long step (one large
# compile under load, a download) never looks stuck. Exits with the command's status.
set -u

start=$(date +%s)
(
    while :; do
        sleep 30 </dev/null >/dev/null 2>&1
        echo "   ... still working, $(($(date +%s) - start)) s so far"
    done
) &
ticker=$!

status=0
"$@" || status=$?
kill "$ticker" 2>/dev/null
wait "$ticker" 2>/dev/null
exit "$status"
