#!/usr/bin/env bash
# A run killed with SIGKILL while it records leaves a movie that plays up to its last flushed
# frame, in each format, as ffprobe reads it; replicate worlds each get a movie of their own; the
# README's time-lapse script makes its GIF.
set -euo pipefail
program="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
scripts="$(cd "$(dirname "$0")/../../scripts" && pwd)"
replicates="$scripts/replicates.sh"
command -v ffprobe >/dev/null || { echo "ffprobe is missing (scripts/deps.sh installs ffmpeg)"; exit 1; }
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

frames() {
  ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames -of csv=p=0 "$1" 2>/dev/null |
    head -n 1 | tr -dc '0-9'
}

for name in m.gif m.mp4 m.webm; do
  dir="$tmp/$name.run"
  mkdir "$dir"
  # A frame every turn and a flush every 5 frames: well over 5 flushes before the kill.
  (cd "$dir" && exec "$program" --headless --units 400 --seed 3 --movie "$name" --movie-every 1 --movie-fps 5 \
    >/dev/null 2>&1) &
  pid=$!
  for _ in $(seq 1 100); do
    sleep 0.1
    # Enough turns made for several flushes: the environment file tells the turn.
    turn="$(head -n 1 "$dir/ENVIRON.DAT" 2>/dev/null | tr -dc '0-9' || true)"
    [ -n "$turn" ] && [ "$turn" -ge 60 ] && break
  done
  kill -KILL "$pid" 2>/dev/null || fail "$name: the run ended before the kill"
  wait "$pid" 2>/dev/null || true
  n="$(frames "$dir/$name")"
  [ -n "$n" ] && [ "$n" -ge 25 ] || fail "$name after a kill at turn $turn: ${n:-no} frames"
  echo "$name: $n frames read back after a kill at turn $turn"
done

"$replicates" --seeds 1-2 --turns 20 --units 80 --movie-every 10 --out "$tmp/reps" --jobs 2 --program "$program" 2>/dev/null
for seed in 1 2; do
  n="$(frames "$tmp/reps/seed-$seed/movie.gif")"
  [ "$n" = 3 ] || fail "replicate $seed movie: ${n:-no} frames"
done
"$replicates" --seeds 1 --turns 5 --movie-every 0 --out "$tmp/bad" 2>"$tmp/err" && fail "--movie-every 0 accepted"
grep -q -- "--movie-every" "$tmp/err" || fail "--movie-every 0: $(cat "$tmp/err")"
"$scripts/movie.sh" --program "$program" --turns 60 --out "$tmp/readme/timelapse.gif" >/dev/null
[ "$(frames "$tmp/readme/timelapse.gif")" = 31 ] || fail "movie.sh: $(frames "$tmp/readme/timelapse.gif") frames"
echo "OK"
