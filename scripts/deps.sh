#!/bin/bash
# Installs what a fresh Debian 12 needs to build, run and test the game. Does nothing when all
# of it is there already.
set -euo pipefail

packages=(
    build-essential cmake pkg-config
    libclanlib-dev libglu1-mesa-dev libgl1-mesa-dri # the game: the library, GL, Mesa's renderer
    libpng-dev                                      # the game checks its images with libpng
    libx11-dev libxtst-dev libxdamage-dev           # the tests: X, XTest keys, frames seen drawn
    libgtest-dev googletest                         # GoogleTest
    xvfb xauth                                      # a private X server per test
    pulseaudio pulseaudio-utils libasound2-plugins  # the tests' sound server, pactl, ALSA to it
    libstb-dev libfreetype-dev fonts-dejavu-core    # images and the font the assets are drawn with
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "deps.sh: installing ${missing[*]}"
sudo=()
[ "$(id -u)" -ne 0 ] && sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update
"${sudo[@]}" apt-get install -y "${missing[@]}"
