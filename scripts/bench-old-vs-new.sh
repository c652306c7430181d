#!/usr/bin/env bash
# Old against new in one run: scripts/bench-old-vs-new.sh [linux|windows|all] [BASE]
# Builds the plug-in libraries of BASE (default 7e81d56, the tree before the
# frame engine) in a temporary tree, builds this tree's libraries and the
# comparison program, and runs bench/old_vs_new: both plug-ins, factors 2, 4
# and 8, mono and stereo, blocks of 64 and 256, on the old libraries and on
# the new ones' SSE2 and own (AVX2 where available) paths, interleaved, best
# of 5, in ns per host sample with the speed-ups. The Windows build runs under
# Wine.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
target=${1:-linux}
base=${2:-7e81d56}
jobs=${JOBS:-8}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/src"
git -C "$root" archive "$base" | tar -x -C "$tmp/src"
[ -d "$root/third_party" ] && cp -a "$root/third_party" "$tmp/src/"

# configure <source> <tree> <linux|windows>
configure() {
  local toolchain=()
  [ "$3" = windows ] && toolchain=(-DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-mingw-w64-x86_64.cmake")
  cmake -S "$1" -B "$2" -DCMAKE_BUILD_TYPE=Release "${toolchain[@]}" >/dev/null
}

run() {
  local os=$1 suffix=so
  [ "$os" = windows ] && suffix=dll
  configure "$tmp/src" "$tmp/src/build/$os" "$os"
  cmake --build "$tmp/src/build/$os" -j "$jobs" --target Varnok Tolvane >/dev/null
  configure "$root" "$root/build/$os" "$os"
  cmake --build "$root/build/$os" -j "$jobs" --target Varnok Tolvane old_vs_new_bench >/dev/null
  mkdir -p "$tmp/old-$os" "$tmp/new-$os"
  for name in Varnok Tolvane; do
    cp "$tmp/src/build/$os/$name/$name.$suffix" "$tmp/old-$os/"
    cp "$root/build/$os/$name/$name.$suffix" "$tmp/new-$os/"
  done
  echo "== $os: $base against $(git -C "$root" rev-parse --short HEAD)"
  if [ "$os" = windows ]; then
    WINEDEBUG=-all WINEPREFIX="${WINEPREFIX:-$tmp/wineprefix}" \
      wine "$root/build/windows/bench/old_vs_new_bench.exe" "Z:$tmp/old-$os" "Z:$tmp/new-$os"
  else
    "$root/build/linux/bench/old_vs_new_bench" "$tmp/old-$os" "$tmp/new-$os"
  fi
}

case "$target" in
  linux | windows) run "$target" ;;
  all) run linux; run windows ;;
  *) echo "usage: $0 [linux|windows|all] [BASE]" >&2; exit 2 ;;
esac
