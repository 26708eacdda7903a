#!/usr/bin/env bash
# A full disk under a running world: the program ends with one line naming the file and "No space
# left on device", status 1 (never a death by signal), and once there is room again the world
# continues from its last whole save, or starts afresh if it never saved whole. Needs a small
# tmpfs, so root; exit 77 (skipped) where it cannot mount one.
set -u
terravox=$(realpath "$1")
work=$(mktemp -d)
disk="$work/disk"
mkdir "$disk"
cleanup() { umount "$disk" 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT
if ! mount -t tmpfs -o size=2m tmpfs "$disk" 2>/dev/null; then
  echo "skipped: cannot mount a small tmpfs (needs root)"; exit 77
fi
failures=0
fail() { echo "FAIL  $*"; failures=$((failures + 1)); }

# A world of $1 units and seed $2, $3 turns saved before, run on an almost full disk with the
# options that follow; it must end with status 1 and one line naming the file. Leaves $label.
fill_disk() {
  local units=$1 seed=$2 before_turns=$3
  shift 3
  rm -rf "${disk:?}"/* && mount -o remount,size=2m "$disk"
  if [ "$before_turns" -gt 0 ]; then
    (cd "$disk" && timeout 60 "$terravox" --headless --units "$units" --turns "$before_turns" --seed "$seed" "$@" >/dev/null 2>&1)
  fi
  (cd "$disk" && timeout 120 "$terravox" --headless --units "$units" --turns 3000 --seed "$seed" "$@" >/dev/null 2>"$work/err")
  local status=$?
  if [ "$status" -ne 1 ]; then fail "$label: status $status (expected 1): $(cat "$work/err")"; fi
  if [ "$(wc -l <"$work/err")" -ne 1 ] ||
     ! grep -Eq '^terravox: [A-Z]+\.DAT(\.spare)?: [a-z ]+: No space left on device$' "$work/err"; then
    fail "$label: message is not one line naming the file: $(cat "$work/err")"
  fi
}

# New worlds that fill the disk in their first turns (where the brains' memory map once met the
# full disk), and stored worlds that fill it later.
for run in "3600 1 0" "3600 2 0" "3600 4 0" "3600 5 0" "3600 6 0" "3600 1 3" "2000 3 2" "600 4 2"; do
  set -- $run
  label="$1 units, seed $2, $3 turns saved before"
  fill_disk "$1" "$2" "$3"
  # Room again: the next start continues the world, or makes a new one where none saved whole.
  mount -o remount,size=64m "$disk"
  before=0
  [ -f "$disk/BIOSTAT.DAT" ] && before=$(head -c 12 "$disk/ENVIRON.DAT" | tr -dc '0-9\n' | head -n 1)
  (cd "$disk" && timeout 60 "$terravox" --headless --turns 3 --seed 9 >/dev/null 2>"$work/err2")
  status=$?
  after=$(head -c 12 "$disk/ENVIRON.DAT" | tr -dc '0-9\n' | head -n 1)
  if [ "$status" -ne 0 ]; then fail "$label: next start: status $status: $(cat "$work/err2")"
  elif [ "$after" -ne $((before + 3)) ]; then fail "$label: next start went from turn $before to $after"
  else echo "ok    $label: $(cat "$work/err") then turn $before -> $after"; fi
done
# The same with the genealogy kept: whichever file the disk fails first, one line; then the world
# and its lineage go on together.
for run in "3600 1 0" "2000 3 2"; do
  set -- $run
  label="$1 units, seed $2, --lineage"
  fill_disk "$1" "$2" "$3" --lineage
  mount -o remount,size=64m "$disk"
  (cd "$disk" && timeout 60 "$terravox" --headless --turns 3 --seed 9 --lineage >/dev/null 2>"$work/err2")
  status=$?
  (cd "$disk" && "$terravox" --phylogeny-csv "$work/p.csv" >/dev/null 2>>"$work/err2")
  exported=$?
  if [ "$status" -ne 0 ] || [ "$exported" -ne 0 ]; then fail "$label: next start: status $status, $exported: $(cat "$work/err2")"
  else
    # Whoever the lineage holds alive is an animal or an egg of BIOSTAT.DAT, and no more.
    living=$(sed 1d "$work/p.csv" | sed 's/"[^"]*"/L/' | awk -F, '$4 == "" { print $5 }' | sort -n | tr '\n' ' ')
    stored=$(od -An -v -tu1 -w9 "$disk/BIOSTAT.DAT" | awk '$5 == 2 || $5 == 3 { print NR - 1 }' | sort -n | tr '\n' ' ')
    if [ "$living" != "$stored" ]; then fail "$label: living lives in slots $living, animals and eggs in $stored"
    else echo "ok    $label: $(cat "$work/err") then the lineage goes on"; fi
  fi
done
[ "$failures" -eq 0 ] || exit 1
