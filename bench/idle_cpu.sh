#!/bin/sh
# What a process that has loaded the plug-in costs while it waits: the small audio thread host loads
# a bundle, activates it and processes nothing; this prints the process's CPU time over the given
# seconds as % of one core, and the wake-ups per second of each of its threads (context switches).
#   bench/idle_cpu.sh HOST lv2 BUNDLE URI [SECONDS]
#   bench/idle_cpu.sh HOST vst3 MODULE.so [SECONDS]
set -eu
host=$1 format=$2
if [ "$format" = lv2 ]; then
    target="$3 $4"
    seconds=${5:-30}
else
    target=$3
    seconds=${4:-30}
fi
ticks=$(getconf CLK_TCK)

# shellcheck disable=SC2086
"$host" "$format-idle" $target $((seconds + 3)) >/dev/null &
pid=$!
sleep 2 # loaded and settled

cpu() { awk '{ print $14 + $15 }' "/proc/$pid/stat"; }
switches() {
    for task in /proc/$pid/task/*; do
        name=$(tr ' ' '_' <"$task/comm")
        count=$(awk '/^(voluntary|nonvoluntary)_ctxt_switches/ { n += $2 } END { print n }' "$task/status")
        echo "$(basename "$task") $name $count"
    done
}

cpu_before=$(cpu)
switches >"/tmp/idle_cpu.$$.before"
sleep "$seconds"
cpu_after=$(cpu)
switches >"/tmp/idle_cpu.$$.after"
wait "$pid" || true

awk -v t="$ticks" -v s="$seconds" -v a="$cpu_before" -v b="$cpu_after" -v f="$format" \
    'BEGIN { printf "%s idle: %.2f %% of one core over %d s\n", f, 100 * (b - a) / t / s, s }'
join "/tmp/idle_cpu.$$.before" "/tmp/idle_cpu.$$.after" |
    awk -v s="$seconds" '{ printf "  %-28s %8.1f wake-ups/s\n", $2, ($5 - $3) / s }'
rm -f "/tmp/idle_cpu.$$.before" "/tmp/idle_cpu.$$.after"
