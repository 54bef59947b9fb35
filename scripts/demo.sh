#!/usr/bin/env bash
# Installs the freshly built bundles into ~/.vst3 and ~/.lv2, renders the demo through it into
# out/, and prints what a host sees of the module.
set -euo pipefail

build=${1:-build}
bundle=$(find "$build/VeskPlugin_artefacts" -maxdepth 3 -name '*.vst3' -type d | head -n 1)
if [ -z "$bundle" ]; then
    echo "demo: no VST3 bundle under $build; build first" >&2
    exit 1
fi

mkdir -p "$HOME/.vst3" out
installed="$HOME/.vst3/$(basename "$bundle")"
rm -rf "$installed"
cp -R "$bundle" "$installed"
echo "Installed $installed"

lv2=$(find "$build/VeskPlugin_artefacts" -maxdepth 3 -name '*.lv2' -type d | head -n 1)
if [ -n "$lv2" ]; then
    mkdir -p "$HOME/.lv2"
    rm -rf "$HOME/.lv2/$(basename "$lv2")"
    cp -R "$lv2" "$HOME/.lv2/"
    echo "Installed $HOME/.lv2/$(basename "$lv2")"
fi

"$build/vesk-render" --plugin "$installed" out/demo.wav
echo "Rendered the demo signal through $(basename "$bundle") into out/demo.wav"

"$build/vesk-render" --plugin "$installed" --info > out/info.json
echo "What a host sees (out/info.json):"
cat out/info.json

# A picture of the editor as a host opens it, when an X server can be had.
if command -v xvfb-run > /dev/null; then
    xvfb-run -a "$build/vesk-render" --plugin "$installed" --snapshot out/editor.png || true
fi
