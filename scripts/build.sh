#!/usr/bin/env bash
# Command 1: set up a Debian 12 machine, build the VST3, LV2 and Standalone
# plug-ins (and the render tool) in Release, and install the VST3 and LV2 for
# the current user (~/.vst3, ~/.lv2). Besides the build's own packages it installs
# Ardour and Qtractor, which with jalv (GTK 3 and Qt 5) and the JACK server are what the
# plug-in is tried in on Linux.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/packages.sh ardour qtractor

jobs=$(nproc)
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DNURE_BUILD_TESTS=OFF
cmake --build build/release --parallel "$jobs" --target Nure_VST3 Nure_LV2 Nure_Standalone nure-render

artefacts=build/release/Nure_artefacts/Release
mkdir -p "$HOME/.vst3" "$HOME/.lv2"
rm -rf "$HOME/.vst3/Vaskor-Nure.vst3" "$HOME/.lv2/Vaskor-Nure.lv2"
cp -R "$artefacts/VST3/Vaskor-Nure.vst3" "$HOME/.vst3/"
cp -R "$artefacts/LV2/Vaskor-Nure.lv2" "$HOME/.lv2/"

echo
echo "Installed: $HOME/.vst3/Vaskor-Nure.vst3 and $HOME/.lv2/Vaskor-Nure.lv2"
echo "Standalone: $artefacts/Standalone/Vaskor-Nure"
echo "Render tool: build/release/bin/nure-render"
