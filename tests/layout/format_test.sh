#!/usr/bin/env bash
# Every C++ file of the tree is as the tree's .clang-format lays it out.
#   usage: format_test.sh <clang-format> <source folder>
set -euo pipefail
clang_format="$1"
cd "$2"
mapfile -t files < <(git ls-files -- '*.cpp' '*.h' '*.c' 2>/dev/null ||
                     find . -path ./build -prune -o \( -name '*.cpp' -o -name '*.h' -o -name '*.c' \) -print)
[ "${#files[@]}" -gt 0 ] || { echo "FAIL no C++ files found"; exit 1; }
if "$clang_format" --dry-run -Werror "${files[@]}"; then
    echo "${#files[@]} files formatted as .clang-format says"
else
    echo "FAIL: run $clang_format -i on the files named above"
    exit 1
fi
