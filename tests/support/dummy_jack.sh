# Sourced by the tests that play audio through JACK. The caller has `work` (its temporary folder)
# and `fail MESSAGE`; it kills "$jackd_pid" when it ends.

# start_dummy_jack KIND [jackd driver options...]: a dummy server of the test's own, at 48 kHz with
# 512-frame periods, so that no other JACK user is disturbed and none is joined by mistake.
# JACK keeps its servers in a per-user registry of 8 places, and a server that dies without cleaning
# up holds its place until one of the same name starts. So the name is one per test and build tree
# (an earlier run's leftover is taken over, not added to), and the server gets SIGTERM, and cleans up,
# when the test's shell dies, however it dies.
start_dummy_jack() {
    export JACK_DEFAULT_SERVER="hushwell-$1-$(pwd -P | cksum | cut -d ' ' -f 1)"
    export JACK_NO_START_SERVER=1 JACK_NO_AUDIO_RESERVATION=1
    shift
    setpriv --pdeathsig TERM jackd -n "$JACK_DEFAULT_SERVER" -S -d dummy -r 48000 -p 512 "$@" \
        >"$work/jackd.log" 2>&1 &
    jackd_pid=$!
    tries=0
    until jack_lsp >/dev/null 2>&1; do
        tries=$((tries + 1))
        if grep -q "Too many servers" "$work/jackd.log"; then
            fail "JACK's registry of servers is full: 8 servers of this user run, or died without cleaning up"
        fi
        [ "$tries" -le 50 ] || { cat "$work/jackd.log"; fail "the dummy JACK server did not start"; }
        sleep 0.2
    done
}

# stop_dummy_jack [CLIENT_PID...]: ends the clients first (waiting up to 5 s for each, then killing
# it), then the server, so that every client leaves the server in order. A client that had to be
# killed leaves its semaphore in /dev/shm: the server's own are removed once it has gone.
stop_dummy_jack() {
    for pid in "$@"; do
        [ -n "$pid" ] || continue
        kill "$pid" 2>/dev/null
        (sleep 5; kill -KILL "$pid" 2>/dev/null) &
        watchdog=$!
        wait "$pid" 2>/dev/null
        kill "$watchdog" 2>/dev/null
    done
    if [ -n "${jackd_pid:-}" ]; then
        kill "$jackd_pid" 2>/dev/null
        wait "$jackd_pid" 2>/dev/null
        rm -f /dev/shm/jack_sem."$(id -u)_${JACK_DEFAULT_SERVER}"_*
        jackd_pid=""
    fi
}

# wait_for_exit PID SECONDS MESSAGE: waits for the process to end, failing with MESSAGE after SECONDS.
wait_for_exit() {
    tries=0
    while kill -0 "$1" 2>/dev/null; do
        tries=$((tries + 1))
        [ "$tries" -le $(($2 * 5)) ] || fail "$3"
        sleep 0.2
    done
}

# record_equal_to LOOP COMPARE WHO INPUT RECORDED EXPECTED IN_PORTS OUT_PORTS [WAIT_MS]: plays INPUT
# into IN_PORTS, records OUT_PORTS into RECORDED and compares it with EXPECTED. On a busy machine (or
# without real-time scheduling) the server reports late cycles (xruns), which may cost the recording
# some of WHO's output: a recording that then differs is made again.
record_equal_to() {
    loop="$1"; compare="$2"; who="$3"; input="$4"; recorded="$5"; expected="$6"; shift 6
    for attempt in 1 2 3 4 5; do
        "$loop" "$input" "$recorded" "$@"
        code=$?
        [ "$code" -eq 0 ] || [ "$code" -eq 3 ] || fail "the demo signal did not pass through $who"
        "$compare" compare "$recorded" "$expected" && return 0
        [ "$code" -eq 3 ] || fail "$who's output differs from the renderer's"
        [ "$attempt" -lt 5 ] || fail "$who's output differs from the renderer's in every recording, each with xruns"
        echo "the recording had xruns and differs: recording again (attempt $attempt)"
    done
}
