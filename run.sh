#!/usr/bin/env bash
# Builds (if needed) and runs Terravox with the given arguments, in the current directory.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
. "$here/scripts/deps.sh"
ensure_deps "${BUILD_PACKAGES[@]}"
build="$here/build"
log=$(mktemp)
trap 'rm -f "$log"' EXIT
if [ ! -x "$build/terravox" ]; then
  # The first build takes a while and shows nothing else: say so rather than seem to hang.
  echo "run.sh: building terravox for the first time in $build (about two minutes on two cores; later starts" \
    "rebuild only what changed)..." >&2
fi
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTERRAVOX_TESTS=OFF >"$log" 2>&1 ||
    { cat "$log" >&2; exit 1; }
fi
cmake --build "$build" --target terravox >"$log" 2>&1 || { cat "$log" >&2; exit 1; }
rm -f "$log"
trap - EXIT
exec "$build/terravox" "$@"
