#!/usr/bin/env bash
# Builds (if needed) and runs Terravox with the given arguments, in the current directory.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
. "$here/scripts/deps.sh"
ensure_deps "${BUILD_PACKAGES[@]}"
build="$here/build"
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTERRAVOX_TESTS=OFF -DTERRAVOX_BENCH=OFF >/dev/null
fi
cmake --build "$build" --target terravox -- --quiet >/dev/null
exec "$build/terravox" "$@"
