#!/bin/bash
# Builds everything and runs the tests, first the unit label, then the soak label if there are
# such tests, all playing their sound through one private sound server (scripts/sound-server.sh).
#
#   scripts/test.sh                      in build/
#   ORLEPTO_SANITIZE=1 scripts/test.sh   with AddressSanitizer and UBSan, in build-asan/
#
# ORLEPTO_BUILD_DIR picks another build directory, ORLEPTO_JOBS the parallelism.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# shellcheck source=scripts/sound-server.sh
source "$root/scripts/sound-server.sh"

"$root/scripts/deps.sh"

cmake_args=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DORLEPTO_TESTS=ON)
if [ "${ORLEPTO_SANITIZE:-0}" = 1 ]; then
    build="${ORLEPTO_BUILD_DIR:-$root/build-asan}"
    cmake_args+=(-DORLEPTO_SANITIZE=ON)
    # Leak checking is off: the library itself never frees its X window description, its mixer
    # thread object or libpng's structures, and LeakSanitizer would fail every run on them.
    export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0:abort_on_error=1:strict_string_checks=1}"
    export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
else
    build="${ORLEPTO_BUILD_DIR:-$root/build}"
    cmake_args+=(-DORLEPTO_SANITIZE=OFF)
fi

# One job per core: a test's game is paced by the sound server, so its time goes to drawing
# (Mesa's software renderer) and to waiting for the game.
jobs="${ORLEPTO_JOBS:-$(nproc)}"

cmake -S "$root" -B "$build" "${cmake_args[@]}"
cmake --build "$build" -j "$jobs"

# ctest runs in a session of its own, in the background so that a signal reaches the traps at
# once. ctest passes no signal on to the tests it runs, so they are stopped as a group: each
# run_in_xvfb.sh then takes its X server and command down with it.
ctest_pid=""
evidence=""
# Whether a process of the group still runs; the dead wait for init to reap them.
group_runs() {
    ps -e -o pgid=,stat= | awk -v g="$1" '$1 == g && $2 !~ /^Z/ { n++ } END { exit n == 0 }'
}
finish() {
    if [ -n "$ctest_pid" ]; then
        kill -TERM -- "-$ctest_pid" 2>/dev/null || true
        wait "$ctest_pid" 2>/dev/null || true
        local tries
        for ((tries = 0; tries < 50; ++tries)); do
            group_runs "$ctest_pid" || break
            sleep 0.1
        done
        kill -KILL -- "-$ctest_pid" 2>/dev/null || true
    fi
    sound_server_stop
    # Empty unless something failed.
    [ -z "$evidence" ] || rmdir "$evidence" 2>/dev/null || true
}
trap finish EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

# Every case runs once, and one that fails fails the run. The output of every case of a failed
# run is kept, stamped with the time, beside the pictures its failing tests kept, so that a
# later run, or another one at the same time, cannot overwrite them.
run_ctest() {
    local label="$1" rc=0
    setsid ctest --output-on-failure -j "$jobs" -L "$label" &
    ctest_pid=$!
    # Quietly: a sound server that was killed would be reported here by the shell, at length.
    { wait "$ctest_pid"; } 2>/dev/null || rc=$?
    ctest_pid=""
    # Tests that listen fail by themselves when the server is gone, but there may have been
    # none of them left to run.
    if ! sound_server_alive; then
        echo "test.sh: the sound server stopped during the $label tests; what played after that was not heard" >&2
        [ "$rc" -ne 0 ] || rc=1
    fi
    if [ "$rc" -ne 0 ]; then
        if cp Testing/Temporary/LastTest.log "$evidence/$label.log" 2>/dev/null; then
            echo "test.sh: $label tests failed; the output of every case and the pictures of the failing ones are kept in $evidence" >&2
        fi
        exit "$rc"
    fi
}

sound_server_start || exit 1

# Where the failing tests of this run keep what they saw; a green run leaves nothing behind.
evidence="$(mktemp -d "$build/failed-$(date +%Y%m%d-%H%M%S).XXXXXX")"
export ORLEPTO_EVIDENCE_DIR="$evidence"

cd "$build"
run_ctest unit
soak="$(ctest -N -L soak)"
if grep -q "Total Tests: [1-9]" <<<"$soak"; then
    run_ctest soak
fi
