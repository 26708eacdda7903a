#!/usr/bin/env bash
# Replicate worlds on GNU parallel: each seed's world in its own directory with its own log, the
# same world a direct run of that seed makes, one summary; a second call goes on to a later turn.
set -euo pipefail
program="$1"
script="$(cd "$(dirname "$0")/../../scripts" && pwd)/replicates.sh"
command -v parallel >/dev/null || { echo "GNU parallel is missing (scripts/deps.sh installs it)"; exit 1; }
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

"$script" --seeds 3-4,9 --turns 30 --units 80 --log-every 10 --out "$tmp/runs" --jobs 2 --program "$program"
summary="$tmp/runs/summary.csv"
[ "$(head -n 1 "$summary")" = "seed,final_turn,autotrophs,adult_animals,eggs,eldest_age,last_extinction_turn,status" ] ||
  fail "summary header: $(head -n 1 "$summary")"
[ "$(tail -n +2 "$summary" | cut -d, -f1,2,8 | tr '\n' ' ')" = "3,30,0 4,30,0 9,30,0 " ] ||
  fail "summary rows: $(cat "$summary")"

for seed in 3 4 9; do
  dir="$tmp/runs/seed-$seed"
  [ "$(cut -d, -f1 "$dir/log.csv" | tail -n +2 | tr '\n' ' ')" = "0 10 20 30 " ] || fail "log of seed $seed: $(cat "$dir/log.csv")"
  mkdir "$tmp/direct-$seed"
  (cd "$tmp/direct-$seed" && "$program" --headless --seed "$seed" --units 80 --turns 30 >/dev/null 2>&1)
  for f in BRAINS.DAT BIOSTAT.DAT ENVIRON.DAT HISTORY.DAT; do
    cmp -s "$dir/$f" "$tmp/direct-$seed/$f" || fail "seed $seed: $f differs from a direct run"
  done
  # The summary's counts are those of the world file.
  counts="$(od -An -v -tu1 -w9 "$dir/BIOSTAT.DAT" | awk 'NF == 9 { n[$5]++ } END { printf "%d,%d,%d", n[1], n[2], n[3] }')"
  [ "$(grep "^$seed," "$summary" | cut -d, -f3-5)" = "$counts" ] || fail "seed $seed counts: $(grep "^$seed," "$summary")"
done

# Again with a later turn: every world goes on from where it was, its log without repeats.
"$script" --seeds 3-4,9 --turns 45 --units 80 --log-every 10 --out "$tmp/runs" --program "$program" 2>/dev/null
[ "$(tail -n +2 "$summary" | cut -d, -f2 | sort -u)" = "45" ] || fail "second call: $(cat "$summary")"
[ "$(cut -d, -f1 "$tmp/runs/seed-9/log.csv" | tail -n +2 | tr '\n' ' ')" = "0 10 20 30 40 " ] ||
  fail "continued log: $(cat "$tmp/runs/seed-9/log.csv")"

# Wrong input: one line, nothing run.
for args in "--seeds 5-2 --turns 3" "--seeds 1,x --turns 3" "--seeds 1,1 --turns 3" "--seeds 1" "--turns 3" \
            "--seeds 1 --turns 3 --jobs many" "--seeds 1 --turns 3 --bogus" "--seeds 1 --turns 3 --log-every 0" \
            "--seeds 1 --turns 3 --log-every 100000000" "--seeds 1 --turns 3 --jobs 0" "--seeds 1 --turns 3 --units 79" \
            "--replicates 0 --turns 3"; do
  # shellcheck disable=SC2086
  if err="$("$script" $args --out "$tmp/bad" --program "$program" 2>&1)"; then fail "accepted: $args"; fi
  [ "$(printf '%s\n' "$err" | wc -l)" = 1 ] || fail "$args: more than one line: $err"
  [ ! -e "$tmp/bad" ] || fail "$args: made the output folder"
done

# One world is one world; its failure is told in words with its seed.
err="$("$script" --seeds 7 --turns 3 --units 80 --out "$tmp/one" --program "$program" 2>&1)" || fail "one world: $err"
printf '%s\n' "$err" | grep -q "^Running 1 world to turn 3," || fail "one world: $err"
printf '#!/bin/sh\nexit 3\n' >"$tmp/failing" && chmod +x "$tmp/failing"
if err="$("$script" --seeds 1-2 --turns 3 --out "$tmp/failed" --program "$tmp/failing" 2>&1)"; then fail "failures: exit 0"; fi
printf '%s\n' "$err" | grep -qx "replicates.sh: 2 worlds of 2 failed (seed 1, 2); see run.txt in their folders" ||
  fail "failures: $err"

# Stopped, itself or its GNU parallel killed under it: the worlds it started save their turn and
# stop with it, and it says what happened.
for how in script parallel; do
  out="$tmp/stop-$how"
  "$script" --seeds 1-2 --turns 99999999 --units 80 --out "$out" --jobs 2 --program "$program" 2>"$tmp/stop.txt" &
  runner=$!
  for _ in $(seq 100); do [ -f "$out/seed-1/.pid" ] && [ -f "$out/seed-2/.pid" ] && break; sleep 0.1; done
  pids="$(cat "$out"/seed-*/.pid)"
  sleep 0.5
  if [ "$how" = script ]; then
    kill -TERM "$runner"
  else
    kill -KILL "$(ps -o pid= --ppid "$runner" | head -n 1)"
  fi
  status=0
  wait "$runner" || status=$?
  [ "$status" -ne 0 ] || fail "stopped ($how): exit 0"
  for pid in $pids; do ! kill -0 "$pid" 2>/dev/null || fail "stopped ($how): world $pid still runs"; done
  grep -q "saved their last turn and stopped\|were stopped at their last saved turn" "$tmp/stop.txt" ||
    fail "stopped ($how): $(cat "$tmp/stop.txt")"
  ! grep -q "of the worlds failed" "$tmp/stop.txt" || fail "stopped ($how): $(cat "$tmp/stop.txt")"
  # Whole worlds: the same command goes on from them.
  "$script" --seeds 1-2 --turns "$(($(head -n 1 "$out/seed-1/ENVIRON.DAT" | tr -dc 0-9) + 2))" --units 80 --out "$out" \
    --program "$program" 2>/dev/null || fail "stopped ($how): the worlds do not go on"
done

# The Slurm batch file: one task a seed, each running this script for its seed.
"$script" --seeds 2,4 --turns 10 --out "$tmp/array" --program "$program" --slurm "$tmp/job.sbatch" --partition main >/dev/null
grep -qx '#SBATCH --array=0-1' "$tmp/job.sbatch" || fail "array line: $(cat "$tmp/job.sbatch")"
grep -qx '#SBATCH --partition=main' "$tmp/job.sbatch" || fail "partition line"
grep -qx 'seeds=(2 4)' "$tmp/job.sbatch" || fail "seeds line"
bash -n "$tmp/job.sbatch" || fail "the batch file is not a valid script"
SLURM_ARRAY_TASK_ID=1 bash "$tmp/job.sbatch"
[ "$(head -c 5 "$tmp/array/seed-4/ENVIRON.DAT")" = $' 10 \r' ] || fail "task 1 did not run seed 4 to turn 10"
echo "replicates: all checks passed"
