#!/bin/sh
# lintian on the .deb: no error; warnings and notes are listed.
#
#   deb_lintian.sh PACKAGES_DIR
set -eu

deb=$(ls "$1"/hushwell_*_amd64.deb)
if ! command -v lintian >/dev/null 2>&1; then
    echo "FAILED: lintian is not installed (scripts/install-deps.sh installs it)"
    exit 1
fi
report=$(lintian --info --display-info --tag-display-limit 0 "$deb" 2>&1) || true
echo "$report"
if echo "$report" | grep -q "^E: "; then
    echo "FAILED: lintian reports errors"
    exit 1
fi
echo "lintian: no errors ($(echo "$report" | grep -c "^W: " || true) warnings)"
