#!/bin/sh
# CHANGELOG.md's newest release is the version and release date CMakeLists.txt gives, and the
# Debian changelog made from it parses, dated that day.
#   changelog.sh SOURCE_DIR VERSION RELEASE_DATE
set -eu
source_dir="$1"; version="$2"; date="$3"
fail() { echo "FAIL: $*"; exit 1; }

newest=$(grep -m1 '^## \[' "$source_dir/CHANGELOG.md") || fail "CHANGELOG.md has no release heading"
[ "$newest" = "## [$version] - $date" ] || fail "CHANGELOG.md's newest heading is \"$newest\", not \"## [$version] - $date\""

debian=$(mktemp)
trap 'rm -f "$debian"' EXIT
sh "$source_dir/scripts/changelog-to-debian.sh" "$source_dir/CHANGELOG.md" hushwell "maker <maker@example.net>" >"$debian"
command -v dpkg-parsechangelog >/dev/null || fail "dpkg-parsechangelog is missing (dpkg-dev, scripts/install-deps.sh)"
[ "$(dpkg-parsechangelog -l "$debian" -S Version)" = "$version" ] || fail "the Debian changelog's version is not $version"
[ "$(dpkg-parsechangelog -l "$debian" -S Timestamp)" = "$(date -u -d "$date" +%s)" ] || fail "the Debian changelog is not dated $date"
items=$(grep -c '^  \* ' "$debian")
[ "$items" -ge 5 ] || fail "the Debian changelog lists $items items"
too_long=$(awk 'length > 80' "$debian")
[ -z "$too_long" ] || fail "lines longer than 80 columns: $too_long"
echo "CHANGELOG.md: $newest, $items items in the Debian changelog"
