#!/usr/bin/env bash
# Installs what the build and the tests need, quietly when all is there.
# Sourced by run.sh and test.sh; "ensure_deps" takes the package list of the caller.

ensure_deps() {
  local missing=() p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  # Recommended packages come too: Xvfb wants its fonts, SDL its display drivers.
  local cmd=(apt-get install -y -q "${missing[@]}")
  # Packages with daemons (munge, slurm) must not start them on install: the tests run their own.
  local policy=/usr/sbin/policy-rc.d made_policy=
  if [ "$(id -u)" = 0 ] && [ ! -e "$policy" ]; then
    printf '#!/bin/sh\nexit 101\n' >"$policy" && chmod 755 "$policy" && made_policy=1
  fi
  if [ "$(id -u)" = 0 ]; then
    echo "Installing: ${missing[*]}" >&2
    local status=0
    { DEBIAN_FRONTEND=noninteractive apt-get update -q >/dev/null && DEBIAN_FRONTEND=noninteractive "${cmd[@]}" >/dev/null; } ||
      { echo "apt-get failed; run: ${cmd[*]}" >&2; status=1; }
    [ -n "$made_policy" ] && rm -f "$policy"
    return $status
  elif command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
    echo "Installing: ${missing[*]}" >&2
    { sudo DEBIAN_FRONTEND=noninteractive apt-get update -q >/dev/null && sudo DEBIAN_FRONTEND=noninteractive "${cmd[@]}" >/dev/null; } ||
      { echo "apt-get failed; run: sudo ${cmd[*]}" >&2; return 1; }
  else
    echo "Missing packages. Run: sudo ${cmd[*]}" >&2
    return 1
  fi
}

BUILD_PACKAGES=(cmake ninja-build g++ pkg-config libsdl2-dev libpng-dev libhwy-dev libgif-dev libavformat-dev
  libavcodec-dev libavutil-dev)
# libswscale: the movie tests turn decoded frames back into RGB.
TEST_PACKAGES=(libgtest-dev libgmock-dev libbenchmark-dev libswscale-dev python3 xvfb xauth libxtst-dev
  graphviz parallel slurm-wlm munge strace python3-biopython python3-matplotlib ffmpeg)
# The browser build (web.sh) and its test (tests/web/run.sh).
WEB_PACKAGES=(emscripten)
WEB_TEST_PACKAGES=(chromium)
