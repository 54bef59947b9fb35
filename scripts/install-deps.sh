#!/usr/bin/env bash
# Installs every Debian package that building, testing and the demo need; with the
# argument "fuzz", also clang and its libFuzzer runtime for `make fuzz`; with "hosts",
# also the LV2 and VST3 hosts the suite's bundles are checked in (`make suite-test`).
# Skips apt entirely when everything is already installed.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config
    juce-modules-source
    libflac-dev libvorbis-dev libogg-dev
    libgtest-dev
    liblilv-dev lv2-dev libsndfile1-dev lilv-utils lv2file sordi libx11-dev
    xvfb xauth imagemagick
)
if [ "${1:-}" = "fuzz" ]; then
    packages+=(clang libclang-rt-14-dev llvm)
fi
if [ "${1:-}" = "hosts" ]; then
    packages+=(ardour jalv jackd2)
fi

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    echo "install-deps: all packages present"
    exit 0
fi

sudo=""
if [ "$(id -u)" -ne 0 ]; then
    sudo="sudo"
fi

echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -q
$sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
