#!/usr/bin/env bash
# Builds the browser site (WEB_BUILD/site/ and the tests' WEB_BUILD/test-site/)
# with Debian's emscripten, offline, from the asset library and swginfo of a
# desktop build. Usage: build-site.sh DESKTOP_BUILD WEB_BUILD [JOBS]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
desktop=$(realpath "$1")
web=$(realpath -m "$2")
jobs=${3:-4}
# This machine's node is not Debian's: emscripten's optimiser finds acorn through NODE_PATH.
export NODE_PATH=/usr/share/nodejs EMSDK_PYTHON=/usr/bin/python3
"$root/tools/web/make-icons.sh" "$desktop/tools/swginfo/swginfo" "$desktop/gulpo/GulpoAssets.swg" "$web/icons"
# shellcheck disable=SC2086
emcmake cmake -S "$root" -B "$web" -DCMAKE_BUILD_TYPE=Release -DGULPO_WEB_ASSETS="$desktop/gulpo/GulpoAssets.swg" \
    -DGULPO_WEB_ICON_192="$web/icons/icon-192.png" -DGULPO_WEB_ICON_512="$web/icons/icon-512.png" \
    ${GULPO_WEB_CMAKE_ARGS:-} >/dev/null
cmake --build "$web" -j "$jobs"
