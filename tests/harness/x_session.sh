#!/usr/bin/env bash
# Runs a command inside a private X server (Xvfb on a free display) and a private D-Bus session
# bus, with a private HOME, XDG folders, runtime folder and TMPDIR, then removes them all.
# QUILLMARK_TEST_SCREEN sets the screen ("1920x1080x24" by default).
set -euo pipefail

work=$(mktemp -d "${TMPDIR:-/tmp}/quillmark-session-XXXXXX")
# The runtime folder holds sockets, whose names may not pass 108 bytes: it goes beside the X
# server's and the bus's sockets in /tmp, however long TMPDIR is.
runtime=$(mktemp -d /tmp/qm-XXXXXX)
xvfb_pid=""
session_pid=""
cleanup() {
    # Services the session bus started (dconf and the like) outlive it; they share the session's
    # process group, so end the whole group.
    if [ -n "$session_pid" ]; then
        kill -TERM -- "-$session_pid" 2>/dev/null || true
    fi
    if [ -n "$xvfb_pid" ]; then
        kill "$xvfb_pid" 2>/dev/null || true
        wait "$xvfb_pid" 2>/dev/null || true
    fi
    rm -rf "$work" "$runtime"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

mkdir -p "$work/home/.config" "$work/home/.local/share" "$work/home/.cache" "$work/tmp"

# Xvfb writes the display number it chose to the descriptor given by -displayfd.
mkfifo "$work/displayfd"
Xvfb -displayfd 3 -screen 0 "${QUILLMARK_TEST_SCREEN:-1920x1080x24}" -nolisten tcp -noreset \
    3>"$work/displayfd" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
display=""
if ! read -r -t 30 display <"$work/displayfd"; then
    echo "x_session: Xvfb did not start" >&2
    cat "$work/xvfb.log" >&2 || true
    exit 1
fi

export DISPLAY=":$display"
export HOME="$work/home"
export XDG_CONFIG_HOME="$work/home/.config"
export XDG_DATA_HOME="$work/home/.local/share"
export XDG_CACHE_HOME="$work/home/.cache"
export XDG_RUNTIME_DIR="$runtime"
# What the programs of the session leave in their temporary folder goes with the session.
export TMPDIR="$work/tmp"
export NO_AT_BRIDGE=1
export GDK_BACKEND=x11
export WEBKIT_DISABLE_DMABUF_RENDERER=1
export LIBGL_ALWAYS_SOFTWARE=1
export GSETTINGS_BACKEND=memory
unset WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS
# The program's background services must not reach the real update and usage servers from a
# test: unless a test names its own loopback server, they go to a closed loopback port.
export QUILLMARK_UPDATE_ENDPOINT="${QUILLMARK_UPDATE_ENDPOINT:-https://127.0.0.1:9/latest.json}"
export QUILLMARK_USAGE_SERVER="${QUILLMARK_USAGE_SERVER:-https://127.0.0.1:9}"

status=0
setsid dbus-run-session -- "$@" &
session_pid=$!
wait "$session_pid" || status=$?
exit "$status"
