# shellcheck shell=bash
# One private PulseAudio server with a null sink, for a whole test run. Sourced by test.sh.
#
# The library's mixer waits only on a blocking sound device. ALSA's null device never blocks,
# so on it every game spins a core mixing; through a sound server it is paced in real time, as
# on a player's desktop. The server and its clients keep everything in a private folder: the
# user's own sound set-up is neither read nor changed.
#
#   sound_server_start   starts it and exports what the tests need:
#                        ORLEPTO_ALSA_CONFIG   an ALSA configuration playing through it
#                        ORLEPTO_PULSE_SERVER  its address
#   sound_server_alive   whether it still runs (it may have been killed or crashed)
#   sound_server_stop    stops it and removes its folder; safe to call more than once

sound_server_dir=""
sound_server_pid=""

# Prints one line on stderr and returns 1 if the server does not answer within 10 s.
sound_server_start() {
    local me="sound-server.sh"
    if ! command -v pulseaudio >/dev/null || ! command -v pactl >/dev/null; then
        echo "$me: pulseaudio or pactl is missing (scripts/deps.sh installs them)" >&2
        return 1
    fi
    if ! compgen -G "/usr/lib/*/alsa-lib/libasound_module_pcm_pulse.so" >/dev/null; then
        echo "$me: ALSA's pulse plugin is missing (libasound2-plugins)" >&2
        return 1
    fi
    sound_server_dir="$(mktemp -d "${TMPDIR:-/tmp}/orlepto-pulse.XXXXXX")"
    local dir="$sound_server_dir" server="unix:$sound_server_dir/native"
    # Clients never start a server of their own. The server admits anyone, but libpulse reads
    # a cookie anyway, and falls back on the user's when the one it is given is missing.
    echo "autospawn = no" >"$dir/client.conf"
    head -c 256 /dev/urandom >"$dir/cookie"
    # On a busy machine the mixer is now and then later than the device's 93 ms of buffered
    # sound. With its default underrun handling the pulse plugin then fails the next write, and
    # the library throws away the 1,024 frames it had mixed: a test that listens would miss
    # part of a sound. Played late instead, every frame mixed is heard. A player's desktop
    # keeps its own default; only the tests' device is set so.
    cat >"$dir/asound.conf" <<EOF
# Written by scripts/sound-server.sh: everything played goes to the run's private server, late
# rather than not at all when the player falls behind.
pcm.!default { type pulse server "$server" handle_underrun false }
ctl.!default { type pulse server "$server" }
EOF
    # The private environment of the server and of pactl: no user config, no session bus.
    local private=(env -u DBUS_SESSION_BUS_ADDRESS -u DISPLAY -u PULSE_SERVER
        HOME="$dir" XDG_RUNTIME_DIR="$dir" PULSE_RUNTIME_PATH="$dir"
        XDG_CONFIG_HOME="$dir/config" PULSE_CLIENTCONFIG="$dir/client.conf"
        PULSE_COOKIE="$dir/cookie")
    # The parent-death signal takes the server down even if test.sh dies by SIGKILL.
    "${private[@]}" setpriv --pdeathsig TERM \
        pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no --disable-shm=yes \
        --realtime=no --high-priority=no --log-target="file:$dir/log" \
        -L "module-null-sink sink_name=nul rate=44100" \
        -L "module-native-protocol-unix auth-anonymous=1 socket=$dir/native" \
        </dev/null >/dev/null 2>"$dir/stderr" &
    sound_server_pid=$!
    # A module that fails to load does not stop the server, but leaves an error in its log.
    local deadline=$((SECONDS + 10)) why=""
    while ((SECONDS < deadline)); do
        if "${private[@]}" PULSE_SERVER="$server" timeout 2 pactl info >/dev/null 2>&1; then
            export ORLEPTO_ALSA_CONFIG="$dir/asound.conf" ORLEPTO_PULSE_SERVER="$server"
            # For libpulse in every test process and game.
            export PULSE_CLIENTCONFIG="$dir/client.conf" PULSE_COOKIE="$dir/cookie"
            return 0
        fi
        why="$(grep -m1 '^E:' "$dir/log" 2>/dev/null || true)"
        [ -z "$why" ] || break
        if ! kill -0 "$sound_server_pid" 2>/dev/null; then
            why="it exited: $(tail -n1 "$dir/stderr")"
            break
        fi
        sleep 0.1
    done
    echo "$me: the sound server did not start: ${why:-not ready within 10 s}" >&2
    sound_server_stop
    return 1
}

sound_server_alive() {
    # A dead server stays a zombie until it is waited for, and kill -0 still reaches a zombie.
    local state
    state="$(ps -o stat= -p "$sound_server_pid" 2>/dev/null)" || return 1
    [[ -n "$state" && "$state" != Z* ]]
}

sound_server_stop() {
    if [ -n "$sound_server_pid" ]; then
        kill -TERM "$sound_server_pid" 2>/dev/null || true
        local tries
        for ((tries = 0; tries < 50; ++tries)); do
            kill -0 "$sound_server_pid" 2>/dev/null || break
            sleep 0.1
        done
        kill -KILL "$sound_server_pid" 2>/dev/null || true
        wait "$sound_server_pid" 2>/dev/null || true
        sound_server_pid=""
    fi
    if [ -n "$sound_server_dir" ]; then
        rm -rf "$sound_server_dir"
        sound_server_dir=""
    fi
}
