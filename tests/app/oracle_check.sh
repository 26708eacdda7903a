#!/usr/bin/env bash
# The headless program and the reference simulator must write the same world files, byte for
# byte: new worlds of several sizes and seeds, a world continued over two runs, and stored worlds
# made by hand. Exit 77 (skipped) when python3 or the reference is not at hand.
set -u
terravox=$(realpath "$1")
oracle_dir=$2
here=$(cd "$(dirname "$0")" && pwd)
if ! command -v python3 >/dev/null 2>&1; then echo "skipped: python3 is not installed"; exit 77; fi
if [ ! -f "$oracle_dir/oracle.py" ] || [ ! -f "$oracle_dir/compare.py" ]; then
  echo "skipped: no reference simulator in $oracle_dir"; exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

compare() {  # label dirA dirB
  local out
  if out=$(python3 "$oracle_dir/compare.py" "$2" "$3" 2>&1); then
    echo "ok    $1"
  else
    echo "FAIL  $1: $out"
    failures=$((failures + 1))
  fi
}

run_new() {  # units turns seed
  local a="$work/new-$1-$2-$3-a" b="$work/new-$1-$2-$3-b"
  mkdir -p "$a" "$b"
  (cd "$a" && "$terravox" --headless --units "$1" --turns "$2" --seed "$3" >/dev/null) || { echo "FAIL  terravox $*"; failures=$((failures + 1)); return; }
  python3 "$oracle_dir/oracle.py" --dir "$b" --units "$1" --turns "$2" --seed "$3" >/dev/null
  compare "new world: $1 units, $2 turns, seed $3" "$a" "$b"
}

run_made() {  # units seed: --turns 0 saves the new world as made, before any pass
  local a="$work/made-$1-$2-a" b="$work/made-$1-$2-b"
  mkdir -p "$a" "$b"
  (cd "$a" && "$terravox" --headless --units "$1" --turns 0 --seed "$2" >/dev/null) || { echo "FAIL  terravox --turns 0"; failures=$((failures + 1)); return; }
  python3 - "$oracle_dir" "$b" "$1" "$2" <<'EOF'
import os, sys
sys.path.insert(0, sys.argv[1])
import oracle
d = sys.argv[2]
brains = oracle.BrainStore(os.path.join(d, "BRAINS.DAT"))
w = oracle.World(oracle.Rng(int(sys.argv[4])), brains)
w.dir = d
w.create_world(int(sys.argv[3]))
w.save_history()
w.save_turn_files()
brains.close()
EOF
  compare "new world as made: $1 units, seed $2" "$a" "$b"
}

run_refused() {  # scenario seed: a damaged world is refused with one line, and no file changes
  local a="$work/$1-$2-a" b="$work/$1-$2-b" err
  python3 "$here/make_world.py" --dir "$a" --scenario "$1" --seed "$2"
  cp -r "$a" "$b"
  err=$(cd "$a" && "$terravox" --headless --turns 3 --seed 1 2>&1 >/dev/null)
  if [ $? -eq 1 ] && [ "$(printf '%s\n' "$err" | wc -l)" -eq 1 ] && diff -r "$a" "$b" >/dev/null; then
    echo "ok    stored world '$1' (seed $2) refused: $err"
  else
    echo "FAIL  stored world '$1' (seed $2) not refused cleanly: $err"
    failures=$((failures + 1))
  fi
}

run_stored() {  # scenario seed turns runseed
  local a="$work/$1-$2-a" b="$work/$1-$2-b"
  python3 "$here/make_world.py" --dir "$a" --scenario "$1" --seed "$2"
  cp -r "$a" "$b"
  (cd "$a" && "$terravox" --headless --turns "$3" --seed "$4" >/dev/null) || { echo "FAIL  terravox on $1"; failures=$((failures + 1)); return; }
  python3 "$oracle_dir/oracle.py" --dir "$b" --turns "$3" --seed "$4" >/dev/null
  compare "stored world '$1' (seed $2), $3 turns" "$a" "$b"
}

run_new 80 300 1
run_new 199 400 2
run_new 120 60 4711
run_new 600 120 3
run_new 3600 12 7
run_made 80 5        # no pass at all: a new world's files as made
run_new 5 40 9       # an answer below 80 makes the smallest world
run_new 80 2563 12   # the history past its 2,551 rows, written on turns ending in 0 and at the end

# A world continued over two runs with different seeds.
a="$work/two-a" b="$work/two-b"; mkdir -p "$a" "$b"
(cd "$a" && "$terravox" --headless --units 250 --turns 90 --seed 5 >/dev/null && "$terravox" --headless --turns 41 --seed 6 >/dev/null)
python3 "$oracle_dir/oracle.py" --dir "$b" --units 250 --turns 90 --seed 5 >/dev/null
python3 "$oracle_dir/oracle.py" --dir "$b" --turns 41 --seed 6 >/dev/null
compare "a world continued over two runs" "$a" "$b"

# A world left paused in the window: its files are those of the reference run for as many turns,
# and it goes on without a window as the reference continues it.
a="$work/window-a" b="$work/window-b"; mkdir -p "$a" "$b"
printf 'wait 23\nkey p\nwait 4\nkey Esc\n' > "$work/pause.txt"
if (cd "$a" && "$terravox" --script "$work/pause.txt" --no-intro --clock 10:00 --units 120 --seed 8 >/dev/null); then
  turns=$(head -n 1 "$a/ENVIRON.DAT" | tr -d ' \r')
  python3 "$oracle_dir/oracle.py" --dir "$b" --units 120 --turns "$turns" --seed 8 >/dev/null
  compare "a world run $turns turns in the window, then paused" "$a" "$b"
  (cd "$a" && "$terravox" --headless --turns 33 --seed 9 >/dev/null)
  python3 "$oracle_dir/oracle.py" --dir "$b" --turns 33 --seed 9 >/dev/null
  compare "the paused world continued" "$a" "$b"
else
  echo "FAIL  terravox in the window form"; failures=$((failures + 1))
fi

for s in 1 2 3; do run_stored crowd "$s" 40 "$((s + 100))"; done
run_stored massattack 1 3 9
for s in 1 2; do run_stored dying "$s" 30 "$((s + 7))"; done
run_stored full 1 25 3
run_stored wrap 1 15 4
run_stored lonely 2 12 5
run_refused short 1   # BRAINS.DAT ends before the records of the unit table's animals
for s in 1 2; do run_stored odd "$s" 9 "$((s + 20))"; done

[ "$failures" -eq 0 ] || { echo "$failures difference(s) from the reference"; exit 1; }
echo "all runs agree with the reference"
