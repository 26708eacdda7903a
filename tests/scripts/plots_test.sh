#!/usr/bin/env bash
# The README's plots are made from seeded runs: three small PNGs of their own, and plot.py refuses
# input of the wrong kind with one line.
set -euo pipefail
program="$1"
scripts="$(cd "$(dirname "$0")/../../scripts" && pwd)"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
python=/usr/bin/python3
[ -x "$python" ] || python=python3
if ! "$python" -c 'import matplotlib' 2>/dev/null; then
  echo "matplotlib is missing"
  exit 77
fi

"$scripts/plots.sh" --out "$tmp/plots" --program "$program" --turns 400
for name in population replicates species; do
  file="$tmp/plots/$name.png"
  [ -f "$file" ] || fail "no $name.png"
  [ "$(od -An -v -tx1 -N 8 "$file" | tr -d ' \n')" = "89504e470d0a1a0a" ] || fail "$name.png is no PNG"
  [ "$(stat -c %s "$file")" -lt 100000 ] || fail "$name.png is not small"
done
[ "$(md5sum "$tmp"/plots/*.png | cut -d' ' -f1 | sort -u | wc -l)" = 3 ] || fail "two plots are the same picture"

# Wrong input: one line naming the file and the problem, status 1, no picture.
printf 'a,b\n1,2\n' > "$tmp/other.csv"
mkdir "$tmp/empty"
for args in "log $tmp/other.csv" "muller $tmp/other.csv" "replicates $tmp/empty" "log $tmp/missing.csv"; do
  status=0
  err="$("$python" "$scripts/plot.py" $args --out "$tmp/x.png" 2>&1)" || status=$?
  [ "$status" = 1 ] || fail "plot.py $args: status $status"
  [ "$(printf '%s\n' "$err" | wc -l)" = 1 ] || fail "plot.py $args: $err"
  case "$err" in plot.py:*"$tmp"/*) ;; *) fail "plot.py $args does not name the input: $err" ;; esac
  [ ! -e "$tmp/x.png" ] || fail "plot.py $args made a picture"
done
echo "plots: $(ls "$tmp/plots" | tr '\n' ' ')"
