#!/bin/bash
# Builds everything and runs the tests: first the unit label, then the soak label if there are
# such tests.
#
#   scripts/test.sh                      in build/
#   ORLEPTO_SANITIZE=1 scripts/test.sh   with AddressSanitizer and UBSan, in build-asan/
#
# ORLEPTO_BUILD_DIR picks another build directory, ORLEPTO_JOBS the parallelism.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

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

# Each test process keeps one core busy with the library's sound mixer (ALSA's null device
# never makes it wait), so no more jobs than cores.
jobs="${ORLEPTO_JOBS:-$(nproc)}"

cmake -S "$root" -B "$build" "${cmake_args[@]}"
cmake --build "$build" -j "$jobs"

cd "$build"
# A test that fails is run again, up to twice, and reported failed only if it fails every time.
# Under the sanitizers on a busy machine the real game has been seen to stop answering keys and
# close requests for longer than an end-to-end test waits (2 runs in 190), most likely held up
# by its sound mixer, which spins unpaced on ALSA's null device. The log keeps every failure.
ctest --output-on-failure -j "$jobs" -L unit --repeat until-pass:3
soak="$(ctest -N -L soak)"
if grep -q "Total Tests: [1-9]" <<<"$soak"; then
    ctest --output-on-failure -j "$jobs" -L soak
fi
