#!/usr/bin/env bash
# The main job: builds the plug-ins for Linux and Windows x64, then renders a
# built-in guitar phrase through Varnok at its defaults, a crunch and a lead
# setting with the command-line host (natively, and the Windows build under Wine).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" all

out="$root/out"
mkdir -p "$out"
host="$root/build/linux/tools/vsthost/vsthost"
plugin="$root/build/linux/Varnok/Varnok.so"
win_host="$root/build/windows/tools/vsthost/vsthost.exe"
win_plugin="$root/build/windows/Varnok/Varnok.dll"

crunch=(--param "Clean/Crunch=1" --param "Drive A=0.7" --param "Input=1.5")
lead=(--param "Channel=1" --param "Rhythm/Lead=1" --param "Drive B=0.8" --param "Bright B=1" --param "Output=0.4")

"$host" synth "$out/phrase.wav" --seconds 6
"$host" render "$plugin" "$out/phrase.wav" "$out/varnok-default.wav"
"$host" render "$plugin" "$out/phrase.wav" "$out/varnok-crunch.wav" "${crunch[@]}"
"$host" render "$plugin" "$out/phrase.wav" "$out/varnok-lead.wav" "${lead[@]}"

export WINEDEBUG=-all WINEPREFIX="${WINEPREFIX:-$root/build/wineprefix}"
# Wine sees the file system as drive Z:.
wine "$win_host" render "Z:$win_plugin" "Z:$out/phrase.wav" "Z:$out/varnok-default-windows.wav"
wine "$win_host" render "Z:$win_plugin" "Z:$out/phrase.wav" "Z:$out/varnok-crunch-windows.wav" "${crunch[@]}"
wine "$win_host" render "Z:$win_plugin" "Z:$out/phrase.wav" "Z:$out/varnok-lead-windows.wav" "${lead[@]}"

echo
echo "Plug-in libraries:"
echo "  Linux:   $plugin"
echo "  Windows: $win_plugin"
echo "Rendered (test phrase in $out/phrase.wav):"
for f in "$out"/varnok-*.wav; do echo "  $f"; done
