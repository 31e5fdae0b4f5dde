#!/bin/sh
# Fails, naming the files, when a tracked C++ file is not formatted as .clang-format says.
set -eu
cd "$(dirname "$0")/.."
command -v clang-format >/dev/null 2>&1 || { echo "format: clang-format is not installed (scripts/install-deps.sh installs it)"; exit 1; }
files=$(git ls-files '*.cpp' '*.h' '*.c')
# shellcheck disable=SC2086 # the file names hold no blanks
if ! clang-format --dry-run --Werror $files; then
    echo "format: the files above are not formatted; run clang-format -i on them"
    exit 1
fi
echo "format: $(echo "$files" | wc -l) files formatted"
