#!/usr/bin/env bash
# Builds one target or both: scripts/build.sh [linux|windows|all]
# Trees: build/linux (native) and build/windows (mingw-w64 cross build).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
target=${1:-all}
jobs=$(nproc)

build_linux() {
  cmake -S "$root" -B "$root/build/linux" -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$root/build/linux" -j "$jobs"
}
build_windows() {
  if [ -x "$root/scripts/build-windows-deps.sh" ]; then
    "$root/scripts/build-windows-deps.sh"
  fi
  cmake -S "$root" -B "$root/build/windows" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-mingw-w64-x86_64.cmake" >/dev/null
  cmake --build "$root/build/windows" -j "$jobs"
}
case "$target" in
  linux) build_linux ;;
  windows) build_windows ;;
  all) build_linux; build_windows ;;
  *) echo "usage: $0 [linux|windows|all]" >&2; exit 2 ;;
esac
