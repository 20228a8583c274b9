# Sourced by the scripts that show windows: makes sure DISPLAY names a running X server, starting a private
# Xvfb when there is none, so tests and demos run the same on a desktop, a headless machine and CI.
quillmoor_ensure_display() {
    if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
        return 0
    fi
    local number="${QUILLMOOR_XVFB_DISPLAY:-97}"
    export DISPLAY=":$number"
    if xdpyinfo >/dev/null 2>&1; then
        return 0
    fi
    (
        exec 9>"/tmp/quillmoor-xvfb-$number.lock"
        flock 9
        if ! xdpyinfo >/dev/null 2>&1; then
            # The server outlives this call: it must not inherit the lock, or the next caller waits forever.
            setsid nohup Xvfb ":$number" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 </dev/null 9>&- &
            for _ in $(seq 100); do
                xdpyinfo >/dev/null 2>&1 && break
                sleep 0.1
            done
        fi
    )
}
