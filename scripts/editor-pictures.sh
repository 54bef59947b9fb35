#!/bin/sh
# Regenerates PNG pictures of the editor of every product into out/editor/,
# rendered off-screen under a virtual X server.
# Usage: scripts/editor-pictures.sh [build directory, default build]
set -eu
cd "$(dirname "$0")/.."
build="${1:-build}"
cmake --build "$build" -j2 --target vesk_plugin_tests
mkdir -p out/editor
VESK_EDITOR_PICTURES="$(pwd)/out/editor" xvfb-run -a "$build/vesk_plugin_tests" --gtest_filter='EditorPictures.*'
ls out/editor
