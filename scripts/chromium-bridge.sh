# Sourced by the scripts that run the checkout on the Chromium-backed runtime (chromium/): starts the bridge
# the runtime DLL connects to, and hands its port to the program through the environment (Wine passes the
# Linux environment on to Windows programs).

# Starts chromium/bridge.py on <folder> with these Chromium arguments, sets QUILLMOOR_BRIDGE_PID, and exports
# QUILLMOOR_CHROMIUM_BRIDGE once the bridge listens. Without a bridge the program finds no runtime and says
# so itself, so a bridge that does not start is only reported here.
quillmoor_start_bridge() {
    local folder=$1
    shift
    rm -f "$folder/port"
    python3 "$(dirname "${BASH_SOURCE[0]}")/../chromium/bridge.py" "$folder" "$@" </dev/null >&2 &
    QUILLMOOR_BRIDGE_PID=$!
    # Python's start on a busy machine can take seconds: up to 30, until the port is there or the bridge is gone.
    for _ in $(seq 600); do
        [ -s "$folder/port" ] && break
        kill -0 "$QUILLMOOR_BRIDGE_PID" 2>/dev/null || break
        sleep 0.05
    done
    if [ -s "$folder/port" ]; then
        QUILLMOOR_CHROMIUM_BRIDGE="$(cat "$folder/port")"
        export QUILLMOOR_CHROMIUM_BRIDGE
    else
        echo "the Chromium bridge did not start" >&2
    fi
}

# The bridge ends by itself once the program is gone, closing Chromium; it is told to only if it lingers.
quillmoor_stop_bridge() {
    [ -n "${QUILLMOOR_BRIDGE_PID:-}" ] || return 0
    for _ in $(seq 100); do
        kill -0 "$QUILLMOOR_BRIDGE_PID" 2>/dev/null || break
        sleep 0.1
    done
    kill "$QUILLMOOR_BRIDGE_PID" 2>/dev/null || true
    wait "$QUILLMOOR_BRIDGE_PID" 2>/dev/null || true
    QUILLMOOR_BRIDGE_PID=""
}
