#!/usr/bin/env bash
# Makes the README's time-lapse: a seeded world grown unattended, a frame every few turns, as a
# GIF in the world's own colours.
#
#   scripts/movie.sh [--out docs/screens/timelapse.gif] [--program build/terravox] [--turns 600]
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
out="$here/../docs/screens/timelapse.gif"
program=""
turns=600
die() { echo "movie.sh: $*" >&2; exit 2; }
while [ $# -gt 0 ]; do
  case "$1" in
    --out) [ $# -ge 2 ] || die "option --out needs a file"; out="$2"; shift 2 ;;
    --program) [ $# -ge 2 ] || die "option --program needs a file"; program="$2"; shift 2 ;;
    --turns) [[ "${2:-}" =~ ^[0-9]{1,7}$ ]] && [ "$2" -ge 20 ] || die "option --turns needs a whole number 20 or more"
      turns="$2"; shift 2 ;;
    -h|--help) sed -n '2,5p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) die "unknown option $1 (see --help)" ;;
  esac
done
[ -n "$program" ] || program="$here/../build/terravox"
[ -x "$program" ] || die "no program at $program: build it first (./run.sh --help)"
program="$(cd "$(dirname "$program")" && pwd)/$(basename "$program")"
mkdir -p -- "$(dirname "$out")" || die "cannot make the folder of $out"
out="$(cd -- "$(dirname "$out")" && pwd)/$(basename "$out")"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# The world as it starts and thirty frames after it whatever the length, ten a second: three
# seconds of evolution.
every=$((turns / 30))
(cd "$work" && "$program" --headless --units 250 --seed 11 --turns "$turns" --movie world.gif \
  --movie-every "$every" --movie-fps 10 >"$work/output.txt" 2>&1) || { cat "$work/output.txt" >&2; die "the run failed"; }
mv -f -- "$work/world.gif" "$out"
echo "$out: $(($(stat -c %s "$out") / 1024)) kB, a frame every $every turns"
