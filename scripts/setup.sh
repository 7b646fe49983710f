#!/usr/bin/env bash
# Installs what a fresh Debian machine lacks and builds qvmod into build/ (and, with
# --sanitize, a sanitizer build into build-asan/). With --player: only what playing needs,
# and the player alone, without the tests and benchmarks.
set -euo pipefail
cd "$(dirname "$0")/.."

player_packages=(g++ cmake ninja-build pkg-config libpng-dev libsdl2-dev libsndfile1-dev
  libpulse-dev libsoxr-dev libarchive-dev libancient-dev libsystemd-dev console-data)
test_packages=(libgtest-dev libgmock-dev libbenchmark-dev libx11-dev tmux xvfb xdotool flac
  man-db desktop-file-utils libavformat-dev libavcodec-dev libswscale-dev libavutil-dev
  valgrind clang-16 libclang-rt-16-dev pulseaudio pulseaudio-utils stress-ng dbus libglib2.0-bin
  clang-format-16 clang-tidy-16)
# The benchmarks' yardsticks (bench/): other players and the ffmpeg program.
bench_packages=(xmp openmpt123 ffmpeg)
packages=("${player_packages[@]}")
[ "${1:-}" = "--player" ] || packages+=("${test_packages[@]}" "${bench_packages[@]}")
bash scripts/install_packages.sh "${packages[@]}"

jobs=$(nproc)
tests=ON
[ "${1:-}" = "--player" ] && tests=OFF
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQVMOD_TESTS=$tests >/dev/null
cmake --build build -j "$jobs"
if [ "${1:-}" = "--sanitize" ]; then
  cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQVMOD_SANITIZE=ON >/dev/null
  cmake --build build-asan -j "$jobs"
fi
