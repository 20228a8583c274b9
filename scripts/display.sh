# Sourced by the scripts that show windows. A private display is an Xvfb on a number the X server picks for
# itself (-displayfd), so it never lands on a server someone else runs; whoever starts one stops it.

# Starts a private Xvfb and sets DISPLAY and QUILLMOOR_XVFB_PID. Its output goes nowhere, so a caller whose own
# output is read to the end (a CTest test) is not held open by it.
quillmoor_start_xvfb() {
    local fifo number=""
    fifo="$(mktemp -d)/number"
    mkfifo "$fifo" || return 1
    Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$fifo" >/dev/null 2>&1 </dev/null &
    QUILLMOOR_XVFB_PID=$!
    # Xvfb writes the number once it accepts connections; it closes the pipe without one when it fails.
    read -r -t 60 number <"$fifo" || true
    rm -rf "$(dirname "$fifo")"
    if ! [[ "$number" =~ ^[0-9]+$ ]]; then
        quillmoor_stop_xvfb
        echo "could not start Xvfb" >&2
        return 1
    fi
    export DISPLAY=":$number"
}

# Stops the Xvfb that quillmoor_start_xvfb started in this shell, and waits until it has gone.
quillmoor_stop_xvfb() {
    [ -n "${QUILLMOOR_XVFB_PID:-}" ] || return 0
    kill "$QUILLMOOR_XVFB_PID" 2>/dev/null || true
    wait "$QUILLMOOR_XVFB_PID" 2>/dev/null || true
    QUILLMOOR_XVFB_PID=""
}

# Keeps DISPLAY when an X server answers there (the user's own), otherwise starts a private one. Afterwards
# QUILLMOOR_XVFB_PID is set only when this call started a server.
quillmoor_ensure_display() {
    QUILLMOOR_XVFB_PID=""
    if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
        return 0
    fi
    quillmoor_start_xvfb
}
