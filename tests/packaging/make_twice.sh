#!/bin/sh
# Packages the same build twice into two folders and compares them byte for byte; the first set
# is what the other packaging tests install.
#
#   make_twice.sh MAKE_PACKAGES LINUX_BUILD_DIR WINDOWS_BUILD_DIR OUT_DIR
set -eu

absolute() { (cd "$(dirname "$1")" && echo "$(pwd)/$(basename "$1")"); }
make_packages=$(absolute "$1") linux_build=$(absolute "$2") windows_build=$(absolute "$3") out=$(absolute "$4")
rm -rf "$out"
mkdir -p "$out"
# The second time from another working folder and at another clock time, as another run would be:
# a second later, beside the first (each takes about 20 s, most of it compressing on one core).
(sleep 1 && cd / && sh "$make_packages" "$linux_build" "$windows_build" "$out/second" >/dev/null) &
second=$!
first_status=0
sh "$make_packages" "$linux_build" "$windows_build" "$out/first" || first_status=$?
second_status=0
wait "$second" || second_status=$?
[ "$first_status" -eq 0 ] || { echo "FAILED: the first packaging ended with status $first_status"; exit 1; }
[ "$second_status" -eq 0 ] || { echo "FAILED: the second packaging ended with status $second_status"; exit 1; }

status=0
count=0
for file in "$out"/first/*; do
    name=$(basename "$file")
    count=$((count + 1))
    if cmp -s "$file" "$out/second/$name"; then
        echo "identical: $name"
    else
        echo "FAILED: $name differs between two runs of the packaging"
        status=1
    fi
done
[ "$count" -eq 5 ] || { echo "FAILED: expected 5 files (4 packages and SHA256SUMS), got $count"; status=1; }
(cd "$out/first" && sha256sum -c --quiet SHA256SUMS) || { echo "FAILED: SHA256SUMS does not match"; status=1; }
# No user or host name inside any package (the archives compressed; look at their listings and contents).
for secret in "$(id -un)" "$(hostname)"; do
    [ -n "$secret" ] && [ "$secret" != root ] || continue
    if tar -tvzf "$out"/first/*.tar.gz | grep -q -F "$secret" || dpkg-deb -c "$out"/first/*.deb | grep -q -F "$secret"; then
        echo "FAILED: the name \"$secret\" appears in a package listing"
        status=1
    fi
done
exit $status
