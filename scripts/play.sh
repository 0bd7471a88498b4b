#!/bin/bash
# Builds the game in build/ and plays it. It finds Textures/ and Sounds/ in its working
# directory, so it runs from the repository root.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

"$root/scripts/deps.sh"
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$root/build" --target orlepto -j "$(nproc)"
cd "$root"
exec "$root/build/orlepto" "$@"
