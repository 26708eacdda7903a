#!/usr/bin/env bash
# The README's pictures are made through the headless machine: every screen the program has gives
# a 320 x 200 picture of its own.
set -euo pipefail
program="$1"
script="$(cd "$(dirname "$0")/../../scripts" && pwd)/screens.sh"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

"$script" --out "$tmp/shots" --program "$program" --turns 300
for name in setup found main graph help editor; do
  file="$tmp/shots/$name.png"
  [ -f "$file" ] || fail "no $name.png"
  # The IHDR chunk's width and height, after the signature and the chunk's length and name.
  [ "$(od -An -v -tx1 -j 16 -N 8 "$file" | tr -d ' \n')" = "00000140000000c8" ] || fail "$name.png is not 320 x 200"
done
[ "$(md5sum "$tmp"/shots/*.png | cut -d' ' -f1 | sort -u | wc -l)" = "$(ls "$tmp"/shots/*.png | wc -l)" ] ||
  fail "two screens gave the same picture"
echo "screens: $(ls "$tmp/shots" | tr '\n' ' ')"
