#!/usr/bin/env bash
# The erase confirmation, shown over the renderer's stored-world box, against the renderer's
# picture of it. Exit 77 (skipped) when python3 or the renderer is not at hand.
set -u
shot_tool=$(realpath "$1")
oracle_dir=$2
data=$(realpath "$3")
if ! command -v python3 >/dev/null 2>&1; then echo "skipped: python3 is not installed"; exit 77; fi
if [ ! -f "$oracle_dir/screens.py" ]; then echo "skipped: no screen renderer in $oracle_dir"; exit 77; fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 "$oracle_dir/screens.py" render found --data "$data" --out "$work/found.png" || exit 1
(cd "$work" && "$shot_tool" found.png confirm.png) || { echo "the confirmation did not run to its answer"; exit 1; }
[ -f "$work/confirm.png" ] || { echo "no shot was taken"; exit 1; }
[ ! -e "$work/IMGUNDO.TMP" ] || { echo "IMGUNDO.TMP was left behind"; exit 1; }
python3 "$oracle_dir/screens.py" check confirm --data "$data" --shot "$work/confirm.png" --pointer 0,0
