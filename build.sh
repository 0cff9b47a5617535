#!/usr/bin/env bash
# Set-up and build for Debian 12.
#   ./build.sh run    install what is missing, build, and run the game on its sample data
#   ./build.sh test   install what is missing; build with the sanitizers and run every test; build
#                     the release configuration and run on it the tests that run the real program;
#                     build the libFuzzer configuration (tools/fuzz.sh, no fuzzing)
set -euo pipefail
cd "$(dirname "$0")"

PACKAGES=(g++ clang-14 libclang-rt-14-dev cmake ninja-build ccache pkgconf libgtest-dev libgmock-dev libbenchmark-dev
  libsdl2-dev libgl-dev libegl-dev libgl1-mesa-dri libegl-mesa0 libfreetype-dev fonts-dejavu-core
  libpng-dev libjpeg62-turbo-dev libgif-dev libmimalloc-dev libstorm-dev libcurl4-openssl-dev xvfb xauth xdotool iproute2
  espeak-ng libespeak-ng-dev ffmpeg sox)

install_packages() {
  local missing=()
  for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -ne 0 ]; then
    echo "Missing Debian packages. Run this as root, then run this script again:"
    echo "  apt-get update && apt-get install -y --no-install-recommends ${missing[*]}"
    exit 1
  fi
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

jobs=$(nproc)
# The compiler cache keys on paths relative to the clone, so a clone in
# another folder reuses what an earlier build of the same sources made; three
# configurations need more room than the cache's default.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1 CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-30G}"

case "${1:-}" in
  run)
    install_packages
    cmake --preset release
    # Only what the game needs: the program (with the Glide board library it
    # opens), arkpress and the sample game folder; tests and benchmarks are
    # built by the test command.
    cmake --build --preset release -j "$jobs" --target varnhold arkpress game
    if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
      export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
      # Nobody can close a window that is not shown: end after a few seconds.
      export VARNHOLD_EXIT_AFTER_SECONDS="${VARNHOLD_EXIT_AFTER_SECONDS:-3}"
    fi
    shift
    # The build made the game folder build/game. The program runs from its
    # bin/ folder: it takes the parent of its start folder as the working
    # folder (where it mounts the *.sqi archives) and finds its loose files
    # beside itself.
    mkdir -p build/game/bin
    cp build/bin/varnhold build/game/bin/varnhold
    cd build/game/bin
    # The game starts at the shell; arguments (such as -M dogfight) go to
    # the program.
    exec ./varnhold "$@"
    ;;
  test)
    install_packages
    cmake --preset asan
    cmake --build --preset asan -j "$jobs"
    cmake --preset release
    cmake --build --preset release -j "$jobs"
    # The libFuzzer configuration only builds here, so a break in it shows
    # the day it lands; tools/fuzz.sh runs the fuzzers.
    tools/fuzz.sh -t 0 -j "$jobs"
    # Every test under the sanitizers; then the release build with what a
    # player runs: the scripted sessions, the namespace and X server tests,
    # every sample mission flown (label "program"). Both runs go on after a
    # failure; the command fails when either failed.
    status=0
    ctest --preset asan -j "$jobs" || status=1
    ctest --preset release -j "$jobs" || status=1
    exit "$status"
    ;;
  *)
    echo "usage: $0 run|test" >&2
    exit 2
    ;;
esac
