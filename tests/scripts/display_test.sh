#!/usr/bin/env bash
# Two programs that need a display start at the same moment on a machine with none, as the first tests of a
# CI run do: both must end up on the one private X server, and neither may wait for the other forever.
#   usage: display_test.sh <source folder>
set -euo pipefail
source_dir="$1"

number=""
for candidate in $(seq 60 89); do
    if [ ! -e "/tmp/.X11-unix/X$candidate" ] && [ ! -e "/tmp/.X$candidate-lock" ]; then
        number=$candidate
        break
    fi
done
[ -n "$number" ] || { echo "FAIL no free display number in 60-89"; exit 1; }
work=$(mktemp -d)
trap 'pkill -f "^Xvfb :$number " || true; rm -rf "$work"' EXIT

caller() {
    # A hang is the fault here; the limit only turns it into a failure.
    env -u DISPLAY QUILLMOOR_XVFB_DISPLAY="$number" timeout 60 bash -c \
        'source "$1/scripts/display.sh" && quillmoor_ensure_display && xdpyinfo >/dev/null && echo "$DISPLAY"' \
        _ "$source_dir"
}
caller >"$work/first" 2>&1 & first=$!
caller >"$work/second" 2>&1 & second=$!
status=0
for who in first second; do
    pid=${!who}
    if wait "$pid"; then
        said=$(cat "$work/$who")
        if [ "$said" = ":$number" ]; then
            echo "ok   the $who caller got display :$number"
        else
            echo "FAIL the $who caller said '$said', expected ':$number'"; status=1
        fi
    else
        code=$?
        echo "FAIL the $who caller ended with $code$([ $code = 124 ] && echo ' (still waiting after 60 s)'): $(cat "$work/$who")"
        status=1
    fi
done
exit $status
