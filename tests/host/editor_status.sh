# Sourced by the scripts that drive hushwell_editor_host: the caller has `work`, where the host
# writes its log (host.log) and its parameter values (status, "name=value" lines).
fail() { echo "FAIL: $*"; cat "$work/host.log"; exit 1; }
value() { sed -n "s/^$1=//p" "$work/status" | tr -d '\r'; }
# Waits up to 5 s for a parameter to satisfy an awk condition on v.
expect() {
    name="$1"; condition="$2"; what="$3"
    for _ in $(seq 50); do
        v="$(value "$name")"
        [ -n "$v" ] && awk -v v="$v" "BEGIN { exit !($condition) }" && { echo "ok: $what ($name=$v)"; return 0; }
        sleep 0.1
    done
    fail "$what ($name=$(value "$name"), wanted $condition)"
}
