#!/usr/bin/env bash
# Builds the browser version (web.sh) and holds it against the native program in Debian's headless
# chromium: tests/web/web_test.mjs. Installs what it needs: chromium, and puppeteer-core (npm,
# as locked in package-lock.json; it drives the installed chromium and downloads no browser).
# Fails when the browser cannot start. Extra arguments go to web_test.mjs (--picture FILE.png).
set -euo pipefail
here="$(cd "$(dirname "$0")/../.." && pwd)"
cd "$here"
. scripts/deps.sh
ensure_deps "${BUILD_PACKAGES[@]}" "${WEB_PACKAGES[@]}" "${WEB_TEST_PACKAGES[@]}"
# Node and npm: Debian's unless the machine has its own.
command -v npm >/dev/null 2>&1 || ensure_deps npm

./web.sh >/dev/null
cmake --build build --target terravox >/dev/null
(cd tests/web && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund --silent >/dev/null)
exec node tests/web/web_test.mjs build/terravox build-web "$@"
