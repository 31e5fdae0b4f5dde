#!/bin/sh
# Writes the Debian changelog of the package, made from CHANGELOG.md (Keep a Changelog), to stdout:
#
#   scripts/changelog-to-debian.sh CHANGELOG.md PACKAGE "MAINTAINER <E-MAIL>"
#
# Each release heading "## [VERSION] - YYYY-MM-DD" becomes an entry dated that day (00:00 UTC);
# its paragraphs and list items become the entry's items, wrapped at 78 columns; the "###" headings
# that group them, code marks and an "Unreleased" section are left out.
set -eu

if [ $# -ne 3 ]; then
    echo "usage: $0 CHANGELOG.md PACKAGE \"MAINTAINER <E-MAIL>\"" >&2
    exit 2
fi
[ -f "$1" ] || { echo "changelog: no $1" >&2; exit 1; }

LC_ALL=C awk -v package="$2" -v maintainer="$3" '
function wrap(text,    words, n, i, line, out) {
    gsub(/`/, "", text)
    n = split(text, words, /[ \t]+/)
    line = "  *"
    out = ""
    for (i = 1; i <= n; i++) {
        if (words[i] == "") continue
        if (length(line) + 1 + length(words[i]) > 78 && line != "  *" && line != "   ") {
            out = out line "\n"
            line = "   "
        }
        line = line " " words[i]
    }
    return out line
}
function flush_item() {
    if (item != "") print wrap(item)
    item = ""
}
function end_release() {
    if (version == "") return
    flush_item()
    command = "date -u -R -d " date
    command | getline stamp
    close(command)
    print ""
    print " -- " maintainer "  " stamp
    version = ""
}
/^## \[/ {
    end_release()
    if (match($0, /^## \[[0-9][^]]*\] - [0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]$/) == 0) next
    version = $0; sub(/^## \[/, "", version); sub(/\].*$/, "", version)
    date = $0; sub(/^.* - /, "", date)
    if (entries++ > 0) print ""
    print package " (" version ") stable; urgency=medium"
    print ""
    next
}
/^#/ { flush_item(); next }
version == "" { next }
/^[ \t]*$/ { flush_item(); next }
/^- / { flush_item(); item = substr($0, 3); next }
{ line = $0; sub(/^[ \t]+/, "", line); item = (item == "" ? line : item " " line) }
END {
    end_release()
    if (entries == 0) { print "changelog: no release entry \"## [VERSION] - YYYY-MM-DD\"" > "/dev/stderr"; exit 1 }
}' "$1"
