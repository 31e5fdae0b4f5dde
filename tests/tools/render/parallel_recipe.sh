#!/bin/sh
# The many-machines recipe of docs/renderer.md, run by GNU parallel on this machine alone (an
# sshloginfile naming only ":", and an ssh that always fails, so no other host is ever asked): one
# renderer per file, outputs equal to single renders bit for bit, the JSON lines merged into one
# summary whose ties go to the first input.
#   parallel_recipe.sh RENDER DEMO_SIGNAL MERGE_REPORTS
set -eu
render=$1; demo=$2; merge=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME="$work" XDG_STATE_HOME="$work/state"
cd "$work"

# An archive of two shows: the demo, the same audio as FLAC (an equal deepest reduction), an
# already de-essed copy (a shallower one at range 20) and a file that is no audio.
mkdir -p archive/show-a archive/show-b
"$demo" archive/show-a/ep1.wav >/dev/null
"$render" -q --set bypass=1 archive/show-a/ep1.wav archive/show-a/ep2.flac
"$render" -q --set range=4 archive/show-a/ep1.wav archive/show-b/ep3.wav
echo "not audio" >archive/show-b/broken.wav

echo ":" >machines
find archive -type f | sort >archive.list
status=0
parallel --ssh false --sshloginfile machines --workdir "$work" --jobs 3 --keep-order --joblog render.log \
    "'$render' -q --report json --set range=20 {} --output-dir deessed/{//}" <archive.list >reports.jsonl || status=$?
[ $status -eq 1 ] || { echo "parallel exited $status, expected 1 (one job failed)"; exit 1; }

fail=0
check() { # what, expected, actual
    if [ "$2" != "$3" ]; then
        printf 'FAIL %s\n--- expected\n%s\n--- got\n%s\n' "$1" "$2" "$3"
        fail=1
    fi
}

for input in archive/show-a/ep1.wav archive/show-a/ep2.flac archive/show-b/ep3.wav; do
    "$render" -q --set range=20 "$input" "single.${input##*.}"
    if cmp "single.${input##*.}" "deessed/$input"; then echo "same bytes: $input"; else fail=1; fi
done
[ ! -e deessed/archive/show-b/broken.wav ] || { echo "FAIL an output for the broken input"; fail=1; }
# Renderers started at once into the same new folders, sixteen at a time: each makes them or finds
# them made.
burst=0
for round in 1 2 3 4 5 6; do
    for n in 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16; do
        "$render" -q --set bypass=1 archive/show-b/ep3.wav "burst/$round/a/b/ep$n.wav" >"burst-$round-$n.log" 2>&1 &
    done
    for pid in $(jobs -p); do wait "$pid" || burst=$((burst + 1)); done
done
[ "$burst" -eq 0 ] || { echo "FAIL $burst of 96 renderers started at once failed:"; cat burst-*.log; fail=1; }

expected_summary="4 files: 3 rendered, 0 skipped, 1 failed
18.00 s of audio rendered
deepest gain reduction -17.2 dB, in $work/archive/show-a/ep1.wav
failed: $work/archive/show-b/broken.wav: cannot read archive/show-b/broken.wav: not an audio file libsndfile reads (format not recognised)"
code=0
summary=$(python3 "$merge" --inputs archive.list reports.jsonl) || code=$?
check "merged summary" "$expected_summary" "$summary"
check "merge exit status with a failure" 1 "$code"
# The lines in another order (the workers finished otherwise): the same summary.
summary=$(tac reports.jsonl | python3 "$merge" --inputs archive.list) || true
check "summary of the lines reversed" "$expected_summary" "$summary"
# The inputs in another order: the tie goes to the one now first.
summary=$(tac archive.list >reversed.list && python3 "$merge" --inputs reversed.list reports.jsonl | sed -n 3p) || true
check "tie broken by the input order" "deepest gain reduction -17.2 dB, in $work/archive/show-a/ep2.flac" "$summary"
# A job that left no line (its machine went away) is a failure, named.
summary=$(grep -v ep3.wav reports.jsonl | python3 "$merge" --inputs archive.list | sed -n 1p) || true
check "an input without a line" "4 files: 2 rendered, 0 skipped, 2 failed" "$summary"

[ $fail -eq 0 ] && echo "recipe: outputs and merged summary as expected"
exit $fail
