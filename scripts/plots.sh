#!/usr/bin/env bash
# Makes the README's example plots (docs/plots/): a world of 600 units run with --lineage and
# --log, four replicate worlds, then the three kinds of scripts/plot.py from them. Seeded runs,
# so every run makes the same pictures.
#
#   scripts/plots.sh [--out docs/plots] [--program build/terravox] [--turns 3000]
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
out="$here/../docs/plots"
program="$here/../build/terravox"
turns=3000
die() { echo "plots.sh: $*" >&2; exit 2; }
while [ $# -gt 0 ]; do
  case "$1" in
    --out) [ $# -ge 2 ] || die "option --out needs a directory"; out="$2"; shift 2 ;;
    --program) [ $# -ge 2 ] || die "option --program needs a file"; program="$2"; shift 2 ;;
    --turns) [[ "${2:-}" =~ ^[0-9]{1,7}$ ]] || die "option --turns needs a whole number"; turns="$2"; shift 2 ;;
    -h|--help) sed -n '2,6p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) die "unknown option $1 (see --help)" ;;
  esac
done
[ -x "$program" ] || die "no program at $program: build it first (./run.sh --help)"
program="$(cd "$(dirname "$program")" && pwd)/$(basename "$program")"
# Debian's Python, where python3-matplotlib lives, before any other python3 on the path.
python=/usr/bin/python3
[ -x "$python" ] || python=python3
"$python" -c 'import matplotlib' 2>/dev/null || die "matplotlib is missing (Debian's python3-matplotlib)"
mkdir -p -- "$out" || die "cannot make $out"
out="$(cd -- "$out" && pwd)"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

"$program" --headless --dir "$work/world" --units 600 --seed 1 --turns "$turns" --lineage \
  --log "$work/log.csv" --log-every 25 >/dev/null
"$program" --dir "$work/world" --phylogeny-csv "$work/phylogeny.csv"
"$here/replicates.sh" --program "$program" --seeds 1-4 --turns "$turns" --units 199 --log-every 25 \
  --out "$work/replicates" >/dev/null

"$python" "$here/plot.py" log "$work/log.csv" --out "$out/population.png" --title "600 units, seed 1"
"$python" "$here/plot.py" replicates "$work/replicates" --out "$out/replicates.png" \
  --title "199 units, seeds 1-4: mean and range"
"$python" "$here/plot.py" muller "$work/phylogeny.csv" --out "$out/species.png" \
  --title "600 units, seed 1: species' shares"
echo "plots.sh: population.png, replicates.png and species.png in $out"
