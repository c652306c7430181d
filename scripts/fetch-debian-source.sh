#!/usr/bin/env bash
# Downloads one Debian source package into DEST/PACKAGE, whole and of one version:
#   scripts/fetch-debian-source.sh PACKAGE DEST
# Tries apt's default choice first, then each suite that the deb-src entries name,
# newest first (security, then updates, then the release). An archive may list a
# version whose files it does not serve, so every try downloads into an empty
# folder of its own; only a try that brought the .dsc and every file it lists,
# with matching checksums, is kept. DEST/PACKAGE then holds just that version,
# with a file "complete" naming it; a later run finds it there and downloads
# nothing. Prints "PACKAGE VERSION (SOURCE)" on success; on failure one error
# line naming the package and what was tried, and exits 1.
set -euo pipefail
package=${1:?usage: fetch-debian-source.sh PACKAGE DEST}
dest=${2:?usage: fetch-debian-source.sh PACKAGE DEST}
final="$dest/$package"

if [ -f "$final/complete" ]; then
  echo "$package $(cat "$final/complete") (downloaded before)"
  exit 0
fi

# The suites that the deb-src entries name, each once, as apt reads them from
# every sources file in either format.
deb_src_suites() {
  apt-get indextargets --format '$(RELEASE)' 'Created-By: Sources' | awk 'NF && !seen[$0]++'
}

# Newest first: security fixes, then stable updates, then the release itself,
# then anything else (backports and the like).
rank_suites() {
  awk '{ r = 2; if ($0 ~ /-security$/) r = 0; else if ($0 ~ /-updates$/) r = 1
         else if ($0 ~ /-/) r = 3; print r "\t" NR "\t" $0 }' | sort -k1,1n -k2,2n | cut -f3
}

# True when the folder holds one .dsc and every file it lists, with the SHA-256
# sums it gives.
complete_download() {
  local dir=$1 dsc
  dsc=$(find "$dir" -maxdepth 1 -name "${package}_*.dsc" | head -n 2)
  [ -n "$dsc" ] && [ "$(printf '%s\n' "$dsc" | wc -l)" -eq 1 ] || return 1
  local sums
  sums=$(awk '/^Checksums-Sha256:/ { on = 1; next } /^[^ ]/ { on = 0 } on && NF == 3 { print $1 "  " $3 }' "$dsc")
  [ -n "$sums" ] || return 1
  (cd "$dir" && printf '%s\n' "$sums" | sha256sum --check --status --strict)
}

dsc_version() {
  awk '/^Version:/ { print $2; exit }' "$1"/"${package}"_*.dsc
}

mkdir -p "$dest"
rm -rf "$final"
tried=()
mapfile -t suites < <(deb_src_suites | rank_suites)
for choice in "" "${suites[@]}"; do
  spec=$package
  label="the default choice"
  if [ -n "$choice" ]; then
    spec="$package/$choice"
    label=$choice
  fi
  tried+=("$label")
  attempt=$(mktemp -d "$dest/.$package.XXXXXX")
  chmod 755 "$attempt"
  if (cd "$attempt" && apt-get source --download-only -q "$spec" >download.log 2>&1) &&
      rm -f "$attempt/download.log" && complete_download "$attempt"; then
    version=$(dsc_version "$attempt")
    printf '%s\n' "$version" >"$attempt/complete"
    mv "$attempt" "$final"
    echo "$package $version ($label)"
    exit 0
  fi
  rm -rf "$attempt"
done

joined=$(printf '%s, ' "${tried[@]}")
echo "error: could not download the source package $package; tried ${joined%, }" >&2
exit 1
