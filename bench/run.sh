#!/bin/bash
# Runs the benchmark (bench/run.sh ORLEPTO_BENCH [ARGS...]) as a player's machine runs the game:
# on a private X server, its sound played in real time by a private sound server
# (scripts/sound-server.sh, stopped at the end), and Mesa's software renderer on as many
# threads as it picks by itself. Without a sound server the figures are taken on ALSA's null
# device, and the benchmark says so.
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# shellcheck source=scripts/sound-server.sh
source "$root/scripts/sound-server.sh"
trap sound_server_stop EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

if [ $# -eq 0 ]; then
    echo "usage: $0 ORLEPTO_BENCH [ARGS...]" >&2
    exit 2
fi
sound_server_start || echo "bench: no sound server; the mixer plays into ALSA's null device" >&2
# The benchmark and the game it starts: paced by the server, or on the null device.
"$root/tests/run_in_xvfb.sh" "$@"
