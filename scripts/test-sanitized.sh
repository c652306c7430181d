#!/usr/bin/env bash
# The native tree built with gcc's sanitizers, and every native test run there:
#   asan: AddressSanitizer and UndefinedBehaviorSanitizer, in build/asan
#   tsan: ThreadSanitizer, in build/tsan (the threading and window tests are
#         what it is for; the rest of the suite runs too, at little cost)
# scripts/test-sanitized.sh [asan|tsan|all]   (default all)
# Any sanitizer report ends its test program, so the test fails. The editor
# window tests need an X display: with DISPLAY unset the script starts Xvfb.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
which=${1:-all}
jobs=$(( $(nproc) < 8 ? $(nproc) : 8 ))

if [ -z "${DISPLAY:-}" ]; then
  display_file=$(mktemp)
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$display_file" >/dev/null 2>&1 &
  xvfb_pid=$!
  trap 'kill $xvfb_pid 2>/dev/null || true; rm -f "$display_file"' EXIT
  for _ in $(seq 50); do [ -s "$display_file" ] && break; sleep 0.1; done
  export DISPLAY=":$(cat "$display_file")"
fi

# Reports with their stacks; leak checks at exit (the default under ASan).
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:strict_init_order=1:detect_stack_use_after_return=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}
export TSAN_OPTIONS=${TSAN_OPTIONS:-second_deadlock_stack=1}

run() {  # run <tree> <sanitizers>
  local tree=$root/build/$1
  echo "== native tests under -fsanitize=$2 ($tree) =="
  cmake -S "$root" -B "$tree" -DCMAKE_BUILD_TYPE=Release -DOSTREL_SANITIZE="$2" >/dev/null
  cmake --build "$tree" -j "$jobs"
  ctest --test-dir "$tree" --output-on-failure -j "$jobs"
}

status=0
case "$which" in
  asan) run asan address,undefined || status=1 ;;
  tsan) run tsan thread || status=1 ;;
  all) run asan address,undefined || status=1; run tsan thread || status=1 ;;
  *) echo "usage: $0 [asan|tsan|all]" >&2; exit 2 ;;
esac
exit $status
