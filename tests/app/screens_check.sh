#!/usr/bin/env bash
# The program's screens, shot on the headless machine, against the independent pixel renderer:
# every pixel outside the renderer's mask must agree. Exit 77 (skipped) when python3 or the
# renderer is not at hand.
set -u
terravox=$(realpath "$1")
oracle_dir=$2
data=$(realpath "$3")
if ! command -v python3 >/dev/null 2>&1; then echo "skipped: python3 is not installed"; exit 77; fi
if [ ! -f "$oracle_dir/screens.py" ]; then echo "skipped: no screen renderer in $oracle_dir"; exit 77; fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# check LABEL NAME DIR SHOT [renderer options...]
check() {
  local label=$1 name=$2 dir=$3 shot=$4
  shift 4
  local out
  if [ ! -f "$dir/$shot" ]; then
    echo "FAIL  $label: no shot was taken"; failures=$((failures + 1)); return
  fi
  if out=$(python3 "$oracle_dir/screens.py" check "$name" --data "$data" --shot "$dir/$shot" "$@" 2>&1); then
    echo "ok    $label"
  else
    echo "FAIL  $label: $out"; failures=$((failures + 1))
  fi
}

# run DIR SCRIPT-TEXT ARGS...: the program on the virtual clock in DIR.
run() {
  local dir=$1 script=$2
  shift 2
  mkdir -p "$dir"
  printf '%b' "$script" >"$dir/s.txt"
  (cd "$dir" && "$terravox" --script s.txt --no-intro --clock 10:00 "$@" >/dev/null 2>&1)
}

# The main screen, paused so that the world file holds exactly the units drawn; the pointer over
# the world, then over the panel.
run "$work/main" 'wait 5\nkey p\nwait 3\nshot main.png\nmove 300 60\nwait 3\nshot panel.png\nkey Esc\n' \
  --units 120 --seed 2
check "main screen" main "$work/main" main.png --world "$work/main"
check "main screen, pointer over the panel" main "$work/main" panel.png --world "$work/main" --pointer 300,60

# The help viewer's summary, full screen: the program's own text, with the pointer at the corner
# and on the page; then a text of sixty chapters whose titles run past the page's width.
run "$work/help" 'wait 5\nkey F1\nwait 3\nshot help.png\nmove 150 100\nwait 3\nshot pointer.png\nkey Esc\nwait 3\nkey Esc\n' \
  --units 120 --seed 2
check "help summary" help "$work/help" help.png
check "help summary, pointer on the page" help "$work/help" pointer.png --pointer 150,100
mkdir -p "$work/help60"
for i in $(seq 1 60); do
  printf '\001Chapter %d, a title that runs on past the right edge of the page\r\nbody\r\n' "$i"
done >"$work/help60/TERRAVOX.TXT"
run "$work/help60" 'wait 5\nkey F1\nwait 3\nshot help.png\nkey Esc\nwait 3\nkey Esc\n' --units 120 --seed 2
check "help summary of sixty long titles" help "$work/help60" help.png --text "$work/help60/TERRAVOX.TXT"

# A stored world for the next start.
run "$work/stored" 'wait 3\nkey Esc\n' --units 150 --seed 4

# The stored-world box while it counts down, then the erase confirmation opened with keys.
cp -r "$work/stored" "$work/found"
run "$work/found" 'wait 20\nshot found.png\nkey Up Enter\nwait 10\nshot confirm.png\nkey n\nwait 5\nkey Down Enter\nwait 5\nkey Esc\n'
check "stored-world box" found "$work/found" found.png
check "erase confirmation" confirm "$work/found" confirm.png

# RAM-disk mode: the notice with WORKING..., the one frame it shows.
cp -r "$work/stored" "$work/found-rd"
run "$work/found-rd" 'wait 1\nshot notice.png\nwait 5\nkey Esc\n' RDMODE
check "RAM-disk notice" found-rd "$work/found-rd" notice.png

# The set-up question of a first start.
run "$work/setup" 'wait 10\nshot setup.png\nkey Enter\nwait 5\nkey Esc\n' --seed 4
check "set-up question" setup "$work/setup" setup.png

# The brain editor, opened by a click on an animal of a paused world (the first unit the click
# reaches gives the title), then with the pointer over the grid.
mkdir -p "$work/editor"
(cd "$work/editor" && "$terravox" --headless --units 120 --turns 30 --seed 3 >/dev/null 2>&1)
read -r px py unit kind ux uy energy < <(python3 - "$work/editor" <<'EOF'
import os, sys
d = sys.argv[1]
data = open(os.path.join(d, 'BIOSTAT.DAT'), 'rb').read()
units = [data[i:i + 9] for i in range(0, len(data), 9)]
env = open(os.path.join(d, 'ENVIRON.DAT'), 'rb').read().split(b'\r\n')
env[3] = b' 2 '  # paused: the units stay where the file has them
open(os.path.join(d, 'ENVIRON.DAT'), 'wb').write(b'\r\n'.join(env))
x, y = next((u[0], u[1]) for u in units if u[4] == 2)
j, u = next((j, u) for j, u in enumerate(units)
            if u[4] in (2, 3) and round(((u[0] - x) ** 2 + (u[1] - y) ** 2) ** 0.5) <= 15)
print(x, y, j, u[4], u[0], u[1], u[3])
EOF
)
run "$work/editor" "key Enter\\nwait 3\\nclick $px $py\\nwait 5\\nshot editor.png\\nkey Down Down c\\nmove 150 80\\nwait 5\\nshot grid.png\\n"
for shot in "editor.png $px,$py" "grid.png 150,80"; do
  set -- $shot
  check "brain editor, pointer at $2" editor "$work/editor" "$1" --unit "$unit" --kind "$kind" --x "$ux" --y "$uy" \
    --energy "$energy" --pointer "$2"
done

[ "$failures" -eq 0 ] || { echo "$failures screen(s) differ from the renderer"; exit 1; }
echo "all screens agree with the renderer"
