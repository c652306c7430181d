#!/usr/bin/env bash
# Runs every test on both targets: natively on Linux, and the Windows build under
# Wine; then the native suite again under AddressSanitizer, UndefinedBehaviorSanitizer
# and ThreadSanitizer (scripts/test-sanitized.sh), and the fuzz targets on their
# committed seeds (scripts/fuzz.sh replay).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" all

# One display for the editor tests of every run, on a display number Xvfb
# finds free (others may be running tests on this machine).
display_file=$(mktemp)
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$display_file" >/dev/null 2>&1 &
xvfb_pid=$!
export WINEPREFIX
WINEPREFIX=$(mktemp -d /tmp/ostrel-wine.XXXXXX)
export WINEDEBUG=-all
trap 'kill $xvfb_pid 2>/dev/null || true; wineserver -k 2>/dev/null || true; rm -rf "$WINEPREFIX" "$display_file"' EXIT
for _ in $(seq 50); do [ -s "$display_file" ] && break; sleep 0.1; done
export DISPLAY=":$(cat "$display_file")"

status=0
echo "== Linux x86-64 tests =="
ctest --test-dir "$root/build/linux" --output-on-failure -j "$(nproc)" || status=1
echo "== Windows x64 tests (under Wine) =="
wineboot --init >/dev/null 2>&1 || true   # create the throw-away prefix once, before parallel runs
ctest --test-dir "$root/build/windows" --output-on-failure -j 4 || status=1
"$root/scripts/test-sanitized.sh" all || status=1
echo "== Fuzz targets on their committed seeds =="
"$root/scripts/fuzz.sh" replay || status=1
exit $status
