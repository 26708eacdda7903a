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

# A hand-made paused world whose animals and eggs stand at every edge and corner of the world and
# across the panel's border, all turned differently: nothing may be drawn where the renderer
# expects none (no wrap from one row into the next, no pixel left of column 0). The pointer at
# the world's corner (the centred frame cut off) and at the screen's last pixel.
mkdir -p "$work/edges"
python3 - "$work/edges" <<'EOF'
import os, random, sys
d, rng = sys.argv[1], random.Random(7)
units, brains = [], bytearray()
for x in (0, 1, 3, 128, 249, 252, 254, 255):
    for y in (0, 1, 100, 197, 199, 200):
        kind = 2 if len(units) % 3 else 3
        units.append(bytes([x, y, rng.randrange(12), rng.randrange(1, 256), kind, 0, 0, 9, rng.randrange(16)]))
        brain = bytearray(rng.randrange(256) for _ in range(4608))
        brain[9 * 254] = rng.choice((0, 5))  # standing or walking
        brains += brain
units += [bytes(9)] * (81 - len(units))
open(os.path.join(d, 'BIOSTAT.DAT'), 'wb').write(b''.join(units))
open(os.path.join(d, 'BRAINS.DAT'), 'wb').write(bytes(brains))
open(os.path.join(d, 'HISTORY.DAT'), 'wb').write(bytes(2551 * 6))
open(os.path.join(d, 'ENVIRON.DAT'), 'wb').write(b' 321 \r\n 7 \r\n 80 \r\n 2 \r\n 0 \r\n')
EOF
run "$work/edges" 'key Enter\nwait 3\nmove 0 0\nwait 3\nshot corner.png\nmove 319 199\nwait 3\nshot last.png\nkey Esc\n'
check "main screen, units at every edge, pointer at the world's corner" main "$work/edges" corner.png \
  --world "$work/edges" --pointer 0,0
check "main screen, units at every edge, pointer at the last pixel" main "$work/edges" last.png \
  --world "$work/edges" --pointer 319,199

# The largest world after some turns, paused, the pointer over the exit button.
run "$work/large" 'wait 40\nkey p\nwait 3\nmove 288 193\nwait 3\nshot main.png\nkey Esc\n' --units 3600 --seed 5
check "main screen of 3600 units" main "$work/large" main.png --world "$work/large" --pointer 288,193

# A first start answered with 50 (made 80): once the world is made and paused, the main screen
# shows nothing of the set-up text or its box. Each progress count is a frame of its own.
run "$work/answered" 'wait 5\nkey Ctrl+Y 5 0\nwait 10\nkey Enter\nwait 150\nkey p\nwait 3\nmove 128 100\nwait 3\nshot main.png\nkey Esc\n' --seed 6
check "main screen after the set-up answer 50" main "$work/answered" main.png --world "$work/answered" \
  --pointer 128,100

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

# Odd help texts: no chapter line at all and an empty file would show an empty summary, so they
# are refused at the start (no shot, status 1); a last chapter line with no line end is still a title.
printf 'A text without chapters\r\n\r\nonly body lines\r\n' >"$work/help-odd-none.txt"
: >"$work/help-odd-empty.txt"
printf '\001First chapter\r\nbody\r\n-\r\n\001The last title, with no line end' >"$work/help-odd-open.txt"
for text in none empty; do
  dir="$work/help-$text"
  mkdir -p "$dir"
  cp "$work/help-odd-$text.txt" "$dir/TERRAVOX.TXT"
  if run "$dir" 'wait 5\nkey F1\nwait 3\nshot help.png\nkey Esc\nwait 3\nkey Esc\n' --units 120 --seed 2 ||
    [ -f "$dir/help.png" ] || [ -f "$dir/BRAINS.DAT" ]; then
    echo "FAIL  help text '$text' was not refused at the start"; failures=$((failures + 1))
  else
    echo "ok    help text '$text' refused at the start"
  fi
done
for text in open; do
  dir="$work/help-$text"
  mkdir -p "$dir"
  cp "$work/help-odd-$text.txt" "$dir/TERRAVOX.TXT"
  run "$dir" 'wait 5\nkey F1\nwait 3\nmove 300 150\nwait 3\nshot help.png\nkey Esc\nwait 3\nkey Esc\n' --units 120 --seed 2
  check "help summary of the text '$text'" help "$dir" help.png --text "$dir/TERRAVOX.TXT" --pointer 300,150
done

# A stored world for the next start.
run "$work/stored" 'wait 3\nkey Esc\n' --units 150 --seed 4

# The stored-world box while it counts down, then the erase confirmation opened with keys.
cp -r "$work/stored" "$work/found"
run "$work/found" 'wait 20\nshot found.png\nkey Up Enter\nwait 10\nshot confirm.png\nkey n\nwait 5\nkey Down Enter\nwait 5\nkey Esc\n'
check "stored-world box" found "$work/found" found.png
check "erase confirmation" confirm "$work/found" confirm.png

# Half-way through the countdown the pointer comes to rest on "Exit" (it becomes the selection);
# then Down moves the selection on to "Erase"; the confirmation with the pointer over "Ok".
cp -r "$work/stored" "$work/found2"
run "$work/found2" 'wait 150\nmove 150 75\nwait 5\nshot exit.png\nmove 20 20\nwait 3\nkey Down\nwait 5\nshot erase.png\nkey Enter\nwait 5\nmove 100 100\nwait 3\nshot ok.png\nkey n\nwait 5\nkey Down Enter\nwait 5\nkey Esc\n'
check "stored-world box, pointer on Exit" found "$work/found2" exit.png --pointer 150,75
check "stored-world box, Erase selected by keys" found "$work/found2" erase.png --pointer 20,20
check "erase confirmation, pointer over Ok" confirm "$work/found2" ok.png --pointer 100,100

# RAM-disk mode: the notice with WORKING..., the one frame it shows.
cp -r "$work/stored" "$work/found-rd"
run "$work/found-rd" 'wait 1\nshot notice.png\nwait 5\nkey Esc\n' RDMODE
check "RAM-disk notice" found-rd "$work/found-rd" notice.png

# The set-up question of a first start.
run "$work/setup" 'wait 10\nshot setup.png\nmove 160 100\nwait 5\nshot pointer.png\nkey Enter\nwait 5\nkey Esc\n' --seed 4
check "set-up question" setup "$work/setup" setup.png
check "set-up question, no pointer drawn over the box" setup "$work/setup" pointer.png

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
# In the editor the cross-hair is drawn from the pointer and aims with its centre, where a script
# puts it: drawn 7 pixels left of and above the point the script names.
run "$work/editor" "key Enter\\nwait 3\\nclick $px $py\\nwait 5\\nshot editor.png\\nkey Down Down c\\nmove 157 87\\nwait 5\\nshot grid.png\\n"
for shot in "editor.png $((px - 7)),$((py - 7))" "grid.png 150,80"; do
  set -- $shot
  check "brain editor, pointer at $2" editor "$work/editor" "$1" --unit "$unit" --kind "$kind" --x "$ux" --y "$uy" \
    --energy "$energy" --pointer "$2"
done

# The editor on units with the highest numbers of the largest world, at the bottom-right corner
# of the world: an egg, then (Continue) an adult animal under the same click.
mkdir -p "$work/editor-corner"
python3 - "$work/editor-corner" <<'EOF'
import os, sys
d = sys.argv[1]
units = [bytes(9)] * 3601
units[3599] = bytes([255, 200, 4, 0, 3, 0, 0, 0, 5])
units[3600] = bytes([250, 195, 64, 255, 2, 0, 1, 0, 12])
open(os.path.join(d, 'BIOSTAT.DAT'), 'wb').write(b''.join(units))
with open(os.path.join(d, 'BRAINS.DAT'), 'wb') as f:
    f.truncate(3601 * 4608)
    f.seek(3599 * 4608)
    f.write(bytes(range(256)) * 36)
open(os.path.join(d, 'HISTORY.DAT'), 'wb').write(bytes(2551 * 6))
open(os.path.join(d, 'ENVIRON.DAT'), 'wb').write(b' 5 \r\n 1 \r\n 3600 \r\n 2 \r\n 0 \r\n')
EOF
run "$work/editor-corner" 'key Enter\nwait 3\nclick 255 199\nwait 5\nshot egg.png\nkey Space\nwait 5\nshot animal.png\n'
check "brain editor on egg 3599" editor "$work/editor-corner" egg.png --unit 3599 --kind 3 --x 255 --y 200 \
  --energy 0 --pointer 248,192
check "brain editor on animal 3600" editor "$work/editor-corner" animal.png --unit 3600 --kind 2 --x 250 --y 195 \
  --energy 255 --pointer 248,192

[ "$failures" -eq 0 ] || { echo "$failures screen(s) differ from the renderer"; exit 1; }
echo "all screens agree with the renderer"
