#!/bin/bash
# Runs one command on a private X server: run_in_xvfb.sh CMD [ARGS...]
#
# Each test process gets its own Xvfb, so keys injected by one test can never reach another and
# ctest -j is safe. No window manager runs. The exit code is the command's.
set -u

if [ $# -eq 0 ]; then
    echo "usage: $0 CMD [ARGS...]" >&2
    exit 2
fi
if [ -n "${ORLEPTO_ALSA_CONFIG:-}" ] && [ ! -r "$ORLEPTO_ALSA_CONFIG" ]; then
    echo "run_in_xvfb.sh: ORLEPTO_ALSA_CONFIG=$ORLEPTO_ALSA_CONFIG cannot be read" >&2
    exit 2
fi

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
work="$(mktemp -d "${TMPDIR:-/tmp}/orlepto-xvfb.XXXXXX")"
xvfb_pid=""
cmd_pid=""

cleanup() {
    if [ -n "$cmd_pid" ] && kill -0 "$cmd_pid" 2>/dev/null; then
        kill -TERM "$cmd_pid" 2>/dev/null
        for _ in 1 2 3 4 5 6 7 8 9 10; do kill -0 "$cmd_pid" 2>/dev/null || break; sleep 0.1; done
        kill -KILL "$cmd_pid" 2>/dev/null
    fi
    if [ -n "$xvfb_pid" ]; then
        kill -TERM "$xvfb_pid" 2>/dev/null
        wait "$xvfb_pid" 2>/dev/null
    fi
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

# Xvfb picks a free display itself and writes its number to the pipe once it accepts clients.
# setpriv's parent-death signal takes the server (and below, the command) down even if this
# script is killed with SIGKILL, as ctest does on a timeout, where no trap runs.
mkfifo "$work/displayfd"
exec {dfd}<>"$work/displayfd"
# -noreset: without it the server drops its atoms and keymap whenever the last client leaves.
setpriv --pdeathsig KILL Xvfb -displayfd "$dfd" -noreset -nolisten tcp -screen 0 1280x1024x24 \
    >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
display=""
if ! read -r -t 20 -u "$dfd" display || [ -z "$display" ]; then
    echo "run_in_xvfb.sh: Xvfb did not start:" >&2
    cat "$work/xvfb.log" >&2
    exit 1
fi
exec {dfd}>&-
# Nothing is left to clean up on disk even if this script dies by SIGKILL from here on.
rm -rf "$work"

export DISPLAY=":$display"
# The server runs without -auth, so it admits local clients without a cookie; a stale
# XAUTHORITY from the caller would only add noise.
unset XAUTHORITY
# The run's sound server when scripts/test.sh provides one, so the game's mixer is paced in real
# time; otherwise ALSA's null device, which needs nothing but lets the mixer spin a core.
export ALSA_CONFIG_PATH="${ORLEPTO_ALSA_CONFIG:-$here/alsa-null.conf}"
export LIBGL_ALWAYS_SOFTWARE=1

# In the background so that the traps above run as soon as a signal arrives.
setpriv --pdeathsig KILL "$@" &
cmd_pid=$!
wait "$cmd_pid"
rc=$?
cmd_pid=""
exit "$rc"
