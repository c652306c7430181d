#!/usr/bin/env bash
# The static zlib and libpng that the Windows build links. zlib comes built for
# the target from Debian's libz-mingw-w64-dev (/usr/x86_64-w64-mingw32, which
# the toolchain file searches); libpng is cross-built from Debian's source
# package, with Debian's patches applied, into third_party/win64 (include/, lib/).
# Does nothing when libpng is already built.
#
# What this changes on the machine: when no deb-src entry exists it adds
# /etc/apt/sources.list.d/debian-src.sources (the binary entries' archives and
# suites, as deb-src) and runs apt-get update.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
src="$root/third_party/src"
prefix="$root/third_party/win64"
host=x86_64-w64-mingw32
cc=$host-gcc-posix
jobs=$(( $(nproc) < 4 ? $(nproc) : 4 ))

if [ ! -f /usr/$host/lib/libz.a ] || [ ! -f /usr/$host/include/zlib.h ]; then
  echo "error: the static zlib for Windows is missing; install libz-mingw-w64-dev" \
       "(scripts/install-deps.sh does)" >&2
  exit 1
fi
if [ -f "$prefix/lib/libpng16.a" ] && [ -f "$prefix/include/png.h" ]; then
  exit 0
fi

sudo_if_needed() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }

# Debian's source packages need a deb-src entry beside the binary one.
src_list=/etc/apt/sources.list.d/debian-src.sources
if ! grep -rqs '^Types:.*deb-src' /etc/apt/sources.list.d/ && \
   ! grep -rqs '^deb-src' /etc/apt/sources.list /etc/apt/sources.list.d/; then
  if [ -f /etc/apt/sources.list.d/debian.sources ]; then
    # The same archives and suites as the binary entries.
    sed 's/^Types:.*/Types: deb-src/' /etc/apt/sources.list.d/debian.sources | sudo_if_needed tee "$src_list" >/dev/null
  else
    sudo_if_needed tee "$src_list" >/dev/null <<'SOURCES'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SOURCES
  fi
  sudo_if_needed apt-get update -qq
fi

mkdir -p "$src" "$prefix/include" "$prefix/lib"
"$root/scripts/fetch-debian-source.sh" libpng1.6 "$src"

# dpkg-source checks the checksums and applies Debian's patches (security
# fixes among them).
rm -rf "$src/libpng"
if ! dpkg-source -x "$(ls "$src"/libpng1.6/libpng1.6_*.dsc)" "$src/libpng" >"$src/unpack.log" 2>&1; then
  cat "$src/unpack.log" >&2
  exit 1
fi

# Static library only, against the target's zlib.
(
  cd "$src/libpng"
  ./configure --host=$host CC="$cc" --prefix="$prefix" --enable-static --disable-shared \
    CFLAGS="-O2" >build.log 2>&1 &&
    make -j "$jobs" install >>build.log 2>&1 || { cat build.log >&2; exit 1; }
)
[ -f "$prefix/lib/libpng.a" ] || ln -sf libpng16.a "$prefix/lib/libpng.a"
echo "libpng $(awk '/^Version:/ { print $2; exit }' "$src"/libpng1.6/libpng1.6_*.dsc) for Windows is in $prefix"
