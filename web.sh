#!/usr/bin/env bash
# Builds Terravox for a web browser into build-web/: index.html, terravox.js, terravox.wasm and the
# data files. Serve that folder with any static server (python3 -m http.server -d build-web) and
# open it; ?args=... on the address is the command line.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
cd "$here"
. scripts/deps.sh
ensure_deps "${BUILD_PACKAGES[@]}" "${WEB_PACKAGES[@]}"
jobs=$(nproc)
out="$here/build-web"
# Emscripten's JavaScript tools look for their modules here on Debian.
export NODE_PATH=/usr/share/nodejs

# The data files are made by a tool of the native build.
if [ ! -f build/build.ninja ]; then
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTERRAVOX_TESTS=OFF >/dev/null
fi
cmake --build build --target terravox_data -j "$jobs" >/dev/null

if [ ! -f "$out/cmake/build.ninja" ]; then
  emcmake cmake -S . -B "$out/cmake" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTERRAVOX_WERROR=OFF >/dev/null
fi
cmake --build "$out/cmake" -j "$jobs"

cp web/index.html "$out/cmake/terravox.js" "$out/cmake/terravox.wasm" "$out/"
rm -rf "$out/data"
mkdir -p "$out/data"
cp build/data/* "$out/data/"
(cd "$out/data" && ls -1 | grep -v '^files.txt$' >files.txt)
echo "Built $out: serve it (python3 -m http.server -d build-web) and open index.html"
