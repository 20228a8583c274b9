#!/usr/bin/env bash
# The private displays of scripts/display.sh, on a machine where someone else's X server already runs (the
# decoy this test starts): a private display never lands on another server, the caller's own DISPLAY is used
# when it answers, concurrent callers never wait for each other, and stopping a private display stops that one
# server and nothing else.
#   usage: display_test.sh <source folder>
set -euo pipefail
source_dir="$1"
work=$(mktemp -d)

decoy_pid=""
cleanup() {
    if [ -n "$decoy_pid" ]; then
        kill "$decoy_pid" 2>/dev/null || true
        wait "$decoy_pid" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT

mkfifo "$work/decoy-number"
Xvfb -displayfd 3 -screen 0 640x480x24 -nolisten tcp 3>"$work/decoy-number" >/dev/null 2>&1 </dev/null &
decoy_pid=$!
read -r -t 60 decoy_number <"$work/decoy-number" || { echo "FAIL the decoy Xvfb did not start"; exit 1; }
decoy=":$decoy_number"

answers() { DISPLAY="$1" xdpyinfo >/dev/null 2>&1; }
alive() { [ -n "$1" ] && kill -0 "$1" 2>/dev/null; }

# Runs display.sh in a shell of its own, as the scripts do: `caller <DISPLAY or -> <commands>`. A hang is the
# fault the limit turns into a failure.
caller() {
    local display=$1
    shift
    if [ "$display" = - ]; then
        env -u DISPLAY timeout 60 bash -c "source '$source_dir/scripts/display.sh'; $*"
    else
        DISPLAY="$display" timeout 60 bash -c "source '$source_dir/scripts/display.sh'; $*"
    fi
}

# A display number nobody uses: no socket, no lock file.
unused_display() {
    local n
    for n in $(seq 200 400); do
        if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then
            echo ":$n"
            return
        fi
    done
}

# Each case prints what is wrong, nothing when it passes.

case_private_without_display() {
    local out display pid
    out=$(caller - 'quillmoor_ensure_display && echo "$DISPLAY $QUILLMOOR_XVFB_PID" && xdpyinfo >/dev/null &&
                    echo answers; quillmoor_stop_xvfb; echo "stopped ${QUILLMOOR_XVFB_PID:-}"') || true
    read -r display pid <<<"$(sed -n 1p <<<"$out")"
    [[ "$display" =~ ^:[0-9]+$ ]] || echo "no display number: $out"
    [ "$display" != "$decoy" ] || echo "landed on the decoy's display $decoy"
    [ -n "$pid" ] || echo "no server pid reported"
    grep -qx answers <<<"$out" || echo "the private display did not answer: $out"
    grep -qx "stopped " <<<"$out" || echo "stopping did not forget the server: $out"
    ! alive "$pid" || echo "the private Xvfb ($pid) is still running after it was stopped"
    ! answers "$display" || echo "$display still answers after it was stopped"
    answers "$decoy" || echo "the decoy on $decoy stopped answering"
}

case_callers_display_is_used() {
    local out
    out=$(caller "$decoy" 'quillmoor_ensure_display && echo "$DISPLAY pid=${QUILLMOOR_XVFB_PID}"') || true
    [ "$out" = "$decoy pid=" ] || echo "expected '$decoy pid=' (the caller's display, nothing started), got '$out'"
}

case_dead_display_gets_a_private_one() {
    local dead out display pid
    dead=$(unused_display)
    out=$(caller "$dead" 'quillmoor_ensure_display && echo "$DISPLAY $QUILLMOOR_XVFB_PID" && xdpyinfo >/dev/null &&
                          echo answers; quillmoor_stop_xvfb') || true
    read -r display pid <<<"$(sed -n 1p <<<"$out")"
    [ -n "$pid" ] || echo "nothing started although $dead does not answer: $out"
    [ "$display" != "$dead" ] && [ "$display" != "$decoy" ] || echo "got display '$display'"
    grep -qx answers <<<"$out" || echo "the private display did not answer: $out"
    ! alive "$pid" || echo "the private Xvfb ($pid) is still running after it was stopped"
}

case_concurrent_callers() {
    local script='quillmoor_ensure_display && xdpyinfo >/dev/null && echo "$DISPLAY" && sleep 1; quillmoor_stop_xvfb'
    caller - "$script" >"$work/first" 2>&1 &
    local first=$!
    caller - "$script" >"$work/second" 2>&1 &
    local second=$!
    local who code
    for who in first second; do
        code=0
        wait "${!who}" || code=$?
        [ "$code" = 0 ] || echo "the $who caller ended with $code$([ "$code" = 124 ] && echo ' (still waiting after 60 s)'): $(cat "$work/$who")"
    done
    local a b
    a=$(cat "$work/first")
    b=$(cat "$work/second")
    [[ "$a" =~ ^:[0-9]+$ && "$b" =~ ^:[0-9]+$ ]] || echo "expected one display each, got '$a' and '$b'"
    [ "$a" != "$b" ] || echo "both callers got $a"
    [ "$a" != "$decoy" ] && [ "$b" != "$decoy" ] || echo "a caller landed on the decoy's $decoy"
}

case_xvfb_fails() {
    mkdir -p "$work/bin"
    printf '#!/bin/sh\necho "no screens" >&2\nexit 1\n' >"$work/bin/Xvfb"
    chmod +x "$work/bin/Xvfb"
    local out code=0
    out=$(PATH="$work/bin:$PATH" caller - 'quillmoor_ensure_display; echo "status $? display=${DISPLAY:-}"' 2>&1) ||
        code=$?
    [ "$code" = 0 ] || echo "the caller ended with $code: $out"
    grep -q "could not start Xvfb" <<<"$out" || echo "no word of the failure: $out"
    grep -qx "status 1 display=" <<<"$out" || echo "expected a failed call and no DISPLAY: $out"
}

cases=(
    "without DISPLAY: a private server on a number of its own, stopped again:case_private_without_display"
    "DISPLAY answers: it is used, nothing is started:case_callers_display_is_used"
    "DISPLAY does not answer: a private server:case_dead_display_gets_a_private_one"
    "two callers at once: one server each, neither waits:case_concurrent_callers"
    "Xvfb cannot start: the call fails and says so:case_xvfb_fails"
)

status=0
for entry in "${cases[@]}"; do
    name=${entry%:*}
    complaints=$(${entry##*:})
    if [ -z "$complaints" ]; then
        echo "ok   $name"
    else
        echo "FAIL $name"
        sed 's/^/     /' <<<"$complaints"
        status=1
    fi
done
answers "$decoy" || { echo "FAIL the decoy on $decoy stopped answering"; status=1; }
exit $status
