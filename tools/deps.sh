#!/usr/bin/env bash
# Installs the Debian packages the build needs, or prints the apt-get line
# when it cannot (no root and no sudo). Exits non-zero when something is missing.
set -euo pipefail

PACKAGES=(
    build-essential cmake pkg-config clang libclang-rt-14-dev
    libsdl2-dev libepoxy-dev libegl-dev libgles-dev libegl1-mesa-dev libgles2-mesa-dev
    libcairo2-dev libpango1.0-dev libfontconfig-dev librsvg2-dev libfreetype-dev libharfbuzz-dev
    libpng-dev libjpeg62-turbo-dev zlib1g-dev libdeflate-dev
    libmpg123-dev libmp3lame-dev
    nlohmann-json3-dev libpugixml-dev libzip-dev
    libgtest-dev libgmock-dev libbenchmark-dev libsfml-dev
    flite sox libsox-fmt-mp3 fonts-comic-neue fonts-dejavu-core fonts-liberation2
    pocketsphinx pocketsphinx-en-us
    dpkg-dev fakeroot desktop-file-utils appstream lintian
    emscripten libstb-dev nodejs chromium imagemagick
)

missing=()
for p in "${PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

line="apt-get install -y --no-install-recommends ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then
    SUDO=""
elif command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
    SUDO="sudo"
else
    echo "Missing Debian packages. Install them with:" >&2
    echo "    sudo $line" >&2
    exit 1
fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq || true
# shellcheck disable=SC2086
$SUDO $line
