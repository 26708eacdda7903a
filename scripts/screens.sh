#!/usr/bin/env bash
# Makes the README's pictures of the screens on the headless machine: a grown world is made
# unattended, then each screen is reached by a script of keys and clicks, on a virtual clock so
# that every run makes the same pictures (but for the panel's phase shares, which measure real time).
#
#   scripts/screens.sh [--out docs/screens] [--program build/terravox] [--turns 1500]
#
# A screen the program does not have yet (the set-up question, the stored-world dialog) is left
# out with a note; the script makes its picture once the program shows it.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
out="$here/../docs/screens"
program=""
turns=1500
die() { echo "screens.sh: $*" >&2; exit 2; }
while [ $# -gt 0 ]; do
  case "$1" in
    --out) [ $# -ge 2 ] || die "option --out needs a directory"; out="$2"; shift 2 ;;
    --program) [ $# -ge 2 ] || die "option --program needs a file"; program="$2"; shift 2 ;;
    --turns) [[ "${2:-}" =~ ^[0-9]{1,7}$ ]] || die "option --turns needs a whole number"; turns="$2"; shift 2 ;;
    -h|--help) sed -n '2,10p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) die "unknown option $1 (see --help)" ;;
  esac
done
[ -n "$program" ] || program="$here/../build/terravox"
[ -x "$program" ] || die "no program at $program: build it first (./run.sh --help)"
program="$(cd "$(dirname "$program")" && pwd)/$(basename "$program")"
mkdir -p -- "$out" || die "cannot make $out"
out="$(cd -- "$out" && pwd)"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# The program has a screen once it holds that screen's own words.
has_screen() { grep -qaF -- "$1" "$program"; }

# Runs a script on the world in directory $1 (made if missing); further words are options.
run_script() {
  local dir="$1" script="$2"
  shift 2
  mkdir -p "$dir"
  printf '%s\n' "$script" >"$dir/screens.txt"
  (cd "$dir" && "$program" --script screens.txt --no-intro --clock 10:00 "$@" >"$dir/output.txt" 2>&1) ||
    { cat "$dir/output.txt" >&2; die "the script for $dir failed"; }
}

made=()
picture() {  # name of a picture made in $1
  [ -f "$1/$2.png" ] || die "$2.png was not made"
  cp -- "$1/$2.png" "$out/$2.png"
  made+=("$2")
}
skipped() { echo "screens.sh: $1 is not in this program yet; no $2.png" >&2; }

# A world of 600 units grown for 1,500 turns, the same each time.
"$program" --headless --dir "$work/grown" --units 600 --seed 11 --turns "$turns" >/dev/null
stored_copy() { rm -rf "$1"; cp -r "$work/grown" "$1"; }

# The set-up question of a new world. "Enter" answers the stored-world dialog, where there is one,
# with its default: continue.
if has_screen "How many bio units do you want to simulate?"; then
  run_script "$work/setup" $'move 316 196\nwait 10\nshot setup.png\nquit' --seed 11
  picture "$work/setup" setup
else
  skipped "the set-up question" setup
fi

if has_screen "SIMULATION ACTIVE FOUND!"; then
  stored_copy "$work/found"
  run_script "$work/found" $'move 316 196\nwait 10\nshot found.png\nquit' --seed 11
  picture "$work/found" found
else
  skipped "the stored-world dialog" found
fi

# The world view, then the graph view (drawn at the end of the turn after it is chosen).
stored_copy "$work/main"
run_script "$work/main" $'key Enter\nmove 316 196\nwait 30\nshot main.png\nkey G\nwait 12\nshot graph.png\nquit' --seed 11
picture "$work/main" main
picture "$work/main" graph

stored_copy "$work/help"
run_script "$work/help" $'key Enter\nmove 316 196\nwait 5\nkey F1\nwait 10\nshot help.png\nquit' --seed 11
picture "$work/help" help

# The brain editor opens on a click near an animal; the world is stored paused, so that the animal
# stands where BIOSTAT.DAT says when the click comes.
stored_copy "$work/editor"
sed -i '4s/.*/ 2 \r/' "$work/editor/ENVIRON.DAT"
read -r x y < <(od -An -v -tu1 -w9 "$work/editor/BIOSTAT.DAT" |
  awk 'NF == 9 && $5 == 2 && $1 > 20 && $1 < 235 && $2 > 20 && $2 < 180 { print $1, $2; exit }')
[ -n "${x:-}" ] || die "the grown world holds no animal to open the brain editor on"
run_script "$work/editor" "$(printf 'key Enter\nwait 3\nclick %d %d\nwait 10\nshot editor.png\nquit' "$x" "$y")" --seed 11
picture "$work/editor" editor

echo "Pictures in $out: ${made[*]}"
