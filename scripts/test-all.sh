#!/usr/bin/env bash
# Runs every test on both targets: natively on Linux, and the Windows build under Wine.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" all

# One display for the editor tests of both targets.
export DISPLAY=:93
Xvfb "$DISPLAY" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
export WINEPREFIX
WINEPREFIX=$(mktemp -d /tmp/ostrel-wine.XXXXXX)
export WINEDEBUG=-all
trap 'kill $xvfb_pid 2>/dev/null || true; wineserver -k 2>/dev/null || true; rm -rf "$WINEPREFIX"' EXIT

status=0
echo "== Linux x86-64 tests =="
ctest --test-dir "$root/build/linux" --output-on-failure -j "$(nproc)" || status=1
echo "== Windows x64 tests (under Wine) =="
wineboot --init >/dev/null 2>&1 || true   # create the throw-away prefix once, before parallel runs
ctest --test-dir "$root/build/windows" --output-on-failure -j 4 || status=1
exit $status
