#!/usr/bin/env bash
# Builds both targets and runs the main job.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" all
for b in "$root"/build/linux/bench/*_bench; do
  [ -x "$b" ] && "$b"
done
