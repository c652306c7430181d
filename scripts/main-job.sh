#!/usr/bin/env bash
# The main job: builds the plug-ins for Linux and Windows x64, then renders a
# built-in guitar phrase with the command-line host through Varnok at its
# defaults, a crunch and a lead setting, and through Tolvane at its defaults and
# a high-gain setting (natively, and the Windows builds under Wine).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" all

out="$root/out"
mkdir -p "$out"
host="$root/build/linux/tools/vsthost/vsthost"
win_host="$root/build/windows/tools/vsthost/vsthost.exe"
export WINEDEBUG=-all WINEPREFIX="${WINEPREFIX:-$root/build/wineprefix}"

# render <plug-in> <output name> [--param NAME=VALUE ...]: Linux build, then the
# Windows build under Wine (which sees the file system as drive Z:).
render() {
  local name=$1 setting=$2
  shift 2
  "$host" render "$root/build/linux/$name/$name.so" "$out/phrase.wav" "$out/$setting.wav" "$@"
  wine "$win_host" render "Z:$root/build/windows/$name/$name.dll" "Z:$out/phrase.wav" \
    "Z:$out/$setting-windows.wav" "$@"
}

"$host" synth "$out/phrase.wav" --seconds 6
render Varnok varnok-default
render Varnok varnok-crunch --param "Clean/Crunch=1" --param "Drive A=0.7" --param "Input=1.5"
render Varnok varnok-lead --param "Channel=1" --param "Rhythm/Lead=1" --param "Drive B=0.8" \
  --param "Bright B=1" --param "Output=0.4"
render Tolvane tolvane-default
render Tolvane tolvane-high-gain --param "Channel=1" --param "Drive=0.9" --param "Boost=1" \
  --param "Master=0.7"

echo
echo "Plug-in libraries:"
for name in Varnok Tolvane; do
  echo "  Linux:   $root/build/linux/$name/$name.so"
  echo "  Windows: $root/build/windows/$name/$name.dll"
done
echo "Rendered (test phrase in $out/phrase.wav):"
for f in "$out"/varnok-*.wav "$out"/tolvane-*.wav; do echo "  $f"; done
