#!/usr/bin/env bash
# The README's first command, as a newcomer runs it without a display: scripts/run plays the demo on a private
# Xvfb, pays by itself and ends with COMPLETED and exit code 10, on the real engine (the default) and on the
# stand-in (--standin), also prepared (--prepared: READY before the address is written), and saves a
# screenshot of the checkout window (560 x 760 pixels at 96 DPI: the view and the footer) showing the page.
#   usage: run_test.sh <source folder>
set -uo pipefail
source_dir="$1"
failed=0
# Each row: a name, the demo banner's colour expected at the screenshot's top-left corner (or - for none to
# check), then scripts/run's arguments.
rows=(
    "on Chromium|#FFD84D|"
    "on the stand-in|-|--standin"
    "prepared, on the stand-in|-|--standin --prepared"
)
for row in "${rows[@]}"; do
    IFS='|' read -r name colour args <<<"$row"
    complaints=()
    # shellcheck disable=SC2086 # the row's arguments are words
    output=$(env -u DISPLAY timeout 600 "$source_dir/scripts/run" $args 2>&1 </dev/null)
    code=$?
    [ "$code" = 0 ] || complaints+=("scripts/run ended with $code")
    for line in "status: READY" "status: LOADED" "status: COMPLETED" "exit code: 10"; do
        grep -qxF "$line" <<<"$output" || complaints+=("no line \"$line\"")
    done
    tail -n1 <<<"$output" | grep -qxF "exit code: 10" || complaints+=("the last line is not \"exit code: 10\"")
    if [[ " $args " == *" --prepared "* ]]; then
        # The parent's own line comes once the browser is up, and the page only after it.
        order=$(grep -xE "status: (READY|LOADED)|writing the start address" <<<"$output" | paste -sd'|')
        [ "$order" = "status: READY|writing the start address|status: LOADED" ] ||
            complaints+=("prepared: READY, the address and LOADED came as \"$order\"")
    fi
    shot="$source_dir/build/run/screenshot.png"
    if [ ! -s "$shot" ]; then
        complaints+=("no screenshot")
    else
        size=$(identify -format '%wx%h' "$shot")
        [ "$size" = 560x760 ] || complaints+=("the screenshot is $size, not the window's 560x760")
        if [ "$colour" != - ]; then
            seen=$(convert "$shot" -crop 1x1+8+8 -depth 8 txt:- | grep -o '#[0-9A-F]\{6\}' | head -n1)
            [ "$seen" = "$colour" ] || complaints+=("the screenshot's corner is $seen, not the demo banner's $colour")
        fi
    fi
    if [ ${#complaints[@]} -eq 0 ]; then
        echo "ok   $name"
    else
        echo "FAIL $name"
        printf '     %s\n' "${complaints[@]}"
        sed 's/^/     | /' <<<"$output" | tail -n 25
        failed=1
    fi
done
exit $failed
