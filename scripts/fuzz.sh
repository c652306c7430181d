#!/usr/bin/env bash
# The fuzz targets of fuzz/ (libFuzzer with clang), built into build/fuzz.
#   scripts/fuzz.sh replay                      each target's committed seeds, once (CI)
#   scripts/fuzz.sh TARGET MINUTES [WORKERS]    fuzz one target (WORKERS processes, default 1)
#   scripts/fuzz.sh all MINUTES                 every target at once, one process each
#   scripts/fuzz.sh list                        the targets
# A fuzzing run starts from fuzz/corpus/TARGET and keeps what it finds in
# build/fuzz/corpus/TARGET; an input that breaks the plug-in goes to
# build/fuzz/crashes/TARGET/, and `build/fuzz/fuzz/TARGET FILE` replays it.
# Each run ends with the number of executions it reached. With KEEP_GOING=1 a
# run goes on past inputs that break the plug-in and collects them all.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
tree=$root/build/fuzz
targets=(varnok_chunk_fuzz varnok_dispatch_fuzz tolvane_chunk_fuzz tolvane_dispatch_fuzz)
jobs=$(( $(nproc) < 8 ? $(nproc) : 8 ))

build() {
  CC=clang-14 CXX=clang++-14 cmake -S "$root" -B "$tree" -DCMAKE_BUILD_TYPE=Release \
    -DOSTREL_FUZZ=ON >/dev/null
  cmake --build "$tree" -j "$jobs"
}

fuzz_one() {  # fuzz_one <target> <minutes> <workers>
  local target=$1 seconds=$(( $2 * 60 )) workers=$3
  local corpus=$tree/corpus/$target crashes=$tree/crashes/$target log=$tree/logs/$target.log
  mkdir -p "$corpus" "$crashes" "$(dirname "$log")"
  local options=(-max_total_time="$seconds" -max_len=4096 -timeout=30 -print_final_stats=1
                 -artifact_prefix="$crashes/")
  # Several workers, or going on past failures: libFuzzer's fork mode, one
  # corpus, a summed count.
  if [ "$workers" -gt 1 ] || [ "${KEEP_GOING:-0}" = 1 ]; then options+=(-fork="$workers"); fi
  [ "${KEEP_GOING:-0}" = 1 ] && options+=(-ignore_crashes=1)
  local status=0
  "$tree/fuzz/$target" "${options[@]}" "$corpus" "$root/fuzz/corpus/$target" >"$log" 2>&1 || status=$?
  local runs
  runs=$(grep -oE 'stat::number_of_executed_units: [0-9]+' "$log" | tail -1 | grep -oE '[0-9]+$' ||
         grep -oE '^#[0-9]+' "$log" | tail -1 | tr -d '#' || true)
  echo "$target: ${runs:-?} executions in $2 min, $(ls "$corpus" | wc -l) inputs in its corpus," \
       "$(ls "$crashes" | wc -l) failing inputs kept; log $log"
  if [ $status -ne 0 ]; then
    echo "$target: FAILED; the input is in $crashes/:" >&2
    grep -E '== plug-in fault|ERROR:|SUMMARY' "$log" | head -5 >&2
  fi
  return $status
}

case "${1:-}" in
  replay)
    build
    ctest --test-dir "$tree" --output-on-failure -j "$jobs"
    ;;
  list) printf '%s\n' "${targets[@]}" ;;
  all)
    [ $# -eq 2 ] || { echo "usage: $0 all MINUTES" >&2; exit 2; }
    build
    pids=()
    for target in "${targets[@]}"; do fuzz_one "$target" "$2" 1 & pids+=($!); done
    status=0
    for pid in "${pids[@]}"; do wait "$pid" || status=1; done
    exit $status
    ;;
  *)
    if [ $# -lt 2 ] || [[ ! " ${targets[*]} " == *" $1 "* ]]; then
      echo "usage: $0 replay | list | all MINUTES | TARGET MINUTES [WORKERS]" >&2
      echo "targets: ${targets[*]}" >&2
      exit 2
    fi
    build
    fuzz_one "$1" "$2" "${3:-1}"
    ;;
esac
