#!/usr/bin/env bash
# Installs the Debian 12 packages the build and the tests need, when any is missing.
set -euo pipefail
packages=(
  build-essential cmake pkg-config
  googletest libgtest-dev libbenchmark-dev
  libpng-dev zlib1g-dev libsndfile1-dev libx11-dev libxtst-dev
  g++-mingw-w64-x86-64 libz-mingw-w64-dev wine64 dpkg-dev
  xvfb
  clang-14 libclang-rt-14-dev llvm-14
  python3 python3-pil python3-cairo fonts-dejavu-core
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y "${missing[@]}"
fi
