#!/usr/bin/env bash
# The source download takes the first suite that serves a whole package, with
# apt-get replaced by a fake that serves only the suites a case names.
#   fetch_debian_source_test.sh SCRIPT
set -uo pipefail
script=${1:?usage: fetch_debian_source_test.sh FETCH_SCRIPT}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin"
ln -s "$here/fake-apt-get" "$work/bin/apt-get"
export PATH="$work/bin:$PATH"
export FAKE_APT_SUITES="bookworm bookworm-updates bookworm-security"
failures=0

fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# run <case name> <served suites>: downloads fakepkg into a fresh folder.
run() {
  case_dir="$work/$1"
  mkdir -p "$case_dir"
  export FAKE_APT_SERVED=$2 FAKE_APT_LOG="$case_dir/requests"
  : >"$FAKE_APT_LOG"
  bash "$script" fakepkg "$case_dir/dest" >"$case_dir/stdout" 2>"$case_dir/stderr"
  status=$?
}

# The default choice and the security suite list a version they do not serve:
# the updates suite's version is kept, alone.
run security-not-served "bookworm-updates bookworm"
[ "$status" -eq 0 ] || fail "the download failed though bookworm-updates serves the package: $(cat "$case_dir/stderr")"
[ "$(paste -sd' ' "$FAKE_APT_LOG")" = "default bookworm-security bookworm-updates" ] ||
  fail "tried $(paste -sd' ' "$FAKE_APT_LOG"), not the default, then security, then updates"
grep -qx "fakepkg 1.0-2 (bookworm-updates)" "$case_dir/stdout" ||
  fail "did not report the version built: $(cat "$case_dir/stdout")"
kept=$(cd "$case_dir/dest" && find . -mindepth 1 | sort | paste -sd' ')
[ "$kept" = "./fakepkg ./fakepkg/complete ./fakepkg/fakepkg_1.0-2.debian.tar.xz ./fakepkg/fakepkg_1.0-2.dsc ./fakepkg/fakepkg_1.0.orig.tar.gz" ] ||
  fail "files of a failed try remain beside the download: $kept"

# A second run finds the complete download and asks for nothing.
: >"$FAKE_APT_LOG"
bash "$script" fakepkg "$case_dir/dest" >/dev/null 2>&1 || fail "a second run failed"
[ ! -s "$FAKE_APT_LOG" ] || fail "a second run downloaded again: $(paste -sd' ' "$FAKE_APT_LOG")"

# A download cut short earlier (no "complete" mark) is not taken for whole.
mkdir -p "$work/partial-before/dest/fakepkg"
echo "half" >"$work/partial-before/dest/fakepkg/fakepkg_1.0.orig.tar.gz"
run partial-before "bookworm"
[ "$status" -eq 0 ] || fail "the download after a partial one failed: $(cat "$case_dir/stderr")"
grep -qx "fakepkg 1.0-1 (bookworm)" "$case_dir/stdout" ||
  fail "a partial download was taken for complete: $(cat "$case_dir/stdout")"
grep -qx "upstream of fakepkg" "$case_dir/dest/fakepkg/fakepkg_1.0.orig.tar.gz" ||
  fail "the partial file of the earlier run was kept"

# No suite serves the package: one clear error line and a non-zero exit.
run nothing-served ""
[ "$status" -ne 0 ] || fail "the script succeeded though no suite serves the package"
grep -qx "error: could not download the source package fakepkg; tried the default choice, bookworm-security, bookworm-updates, bookworm" \
  "$case_dir/stderr" || fail "no clear error line naming the package and the suites: $(cat "$case_dir/stderr")"
[ -z "$(ls -A "$case_dir/dest")" ] || fail "a failed download left files: $(ls -A "$case_dir/dest")"

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "source download falls back across suites as expected"
