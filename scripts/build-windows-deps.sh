#!/usr/bin/env bash
# Cross-builds the static zlib and libpng that the Windows build links, from
# Debian's source packages, into third_party/win64 (include/, lib/).
# Does nothing when both are already built.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
src="$root/third_party/src"
prefix="$root/third_party/win64"
host=x86_64-w64-mingw32
cc=$host-gcc-posix
jobs=$(( $(nproc) < 4 ? $(nproc) : 4 ))

if [ -f "$prefix/lib/libz.a" ] && [ -f "$prefix/lib/libpng16.a" ] && [ -f "$prefix/include/png.h" ]; then
  exit 0
fi

sudo_if_needed() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }

# Debian's source packages need a deb-src entry beside the binary one.
src_list=/etc/apt/sources.list.d/debian-src.sources
if ! grep -rqs '^Types:.*deb-src' /etc/apt/sources.list.d/ && \
   ! grep -qs '^deb-src' /etc/apt/sources.list; then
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
cd "$src"
if ! ls zlib_*.orig.tar.* >/dev/null 2>&1 || ! ls libpng1.6_*.orig.tar.* >/dev/null 2>&1; then
  if ! apt-get source --download-only libpng1.6 zlib; then
    sudo_if_needed apt-get update -qq
    apt-get source --download-only libpng1.6 zlib
  fi
fi

# Unpacks a source package with Debian's patches applied (security fixes among
# them); falls back to the plain upstream tarball where dpkg-source is missing.
unpack() {  # unpack <package> <directory name>
  rm -rf "$2"
  if command -v dpkg-source >/dev/null; then
    dpkg-source --no-check -x "$(ls "$1"_*.dsc | sort -V | tail -n 1)" "$2" >/dev/null
  else
    mkdir "$2"
    tar -xf "$(ls "$1"_*.orig.tar.* | sort -V | tail -n 1)" -C "$2" --strip-components=1
  fi
}

# zlib: the library's sources compiled straight into a static archive (the
# source package carries no MinGW makefile).
if [ ! -f "$prefix/lib/libz.a" ]; then
  unpack zlib zlib
  (
    cd zlib
    objects=()
    for file in adler32 compress crc32 deflate gzclose gzlib gzread gzwrite infback inffast \
                inflate inftrees trees uncompr zutil; do
      "$cc" -O2 -Wall -c "$file.c" -o "$file.o"
      objects+=("$file.o")
    done
    rm -f libz.a
    $host-ar rcs libz.a "${objects[@]}"
  )
  cp zlib/libz.a "$prefix/lib/"
  cp zlib/zlib.h zlib/zconf.h "$prefix/include/"
fi

# libpng: static library only, against the zlib above.
if [ ! -f "$prefix/lib/libpng16.a" ] || [ ! -f "$prefix/include/png.h" ]; then
  unpack libpng1.6 libpng
  (
    cd libpng
    ./configure --host=$host CC="$cc" --prefix="$prefix" --enable-static --disable-shared \
      CPPFLAGS="-I$prefix/include" LDFLAGS="-L$prefix/lib" CFLAGS="-O2" >build.log 2>&1 &&
      make -j "$jobs" install >>build.log 2>&1 || { cat build.log >&2; exit 1; }
  )
  [ -f "$prefix/lib/libpng.a" ] || ln -sf libpng16.a "$prefix/lib/libpng.a"
fi
echo "zlib and libpng for Windows are in $prefix"
