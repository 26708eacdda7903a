#!/usr/bin/env bash
# Replicate worlds: one world a seed, each in its own directory with its own statistics log, run
# side by side with GNU parallel (or as a Slurm job array on a cluster), then one summary CSV.
#
#   scripts/replicates.sh --seeds 1-8 --turns 5000 [--units 600] [--out runs] [--jobs 2]
#   scripts/replicates.sh --seeds 1-64 --turns 100000 --slurm runs.sbatch [--partition P] [--time 2:00:00]
#   scripts/replicates.sh --summary --out runs
#
# A replicate runs until its world has reached --turns; run the same command again after an
# interruption and each world goes on from where it was saved, its log with it.
set -euo pipefail

usage() {
  cat <<'EOF'
Usage: replicates.sh --seeds LIST --turns T [options]
       replicates.sh --summary [--out DIR]

Runs one world a seed in DIR/seed-S (world files, log.csv, run.txt) with GNU parallel, then writes
DIR/summary.csv: seed, final turn, autotrophs, adult animals, eggs, eldest age, last extinction.

  --seeds LIST        seeds, as "1-8", "1,5,9" or both ("1-4,10"); whole numbers
  --replicates K      K worlds: the first K seeds of --seeds, or seeds 1..K without it
  --turns T           run each world until it has reached turn T
  --units N           units of each new world (default 199)
  --log-every N       turns between two log rows (default 100)
  --movie-every N     give each world a time-lapse, DIR/seed-S/movie.gif, a frame every N turns
  --out DIR           where the replicates go (default replicates)
  --jobs J            worlds run at once (default: one a core)
  --program FILE      the terravox program (default: the build's, else terravox on PATH)
  --slurm FILE        write a Slurm job-array batch file for the replicates instead of running
                      them; submit it with sbatch, then run --summary
  --partition P       Slurm partition for the batch file
  --time LIMIT        Slurm time limit of each task (for example 2:00:00)
  --summary           only write DIR/summary.csv from the replicates there
EOF
}

die() { echo "replicates.sh: $*" >&2; exit 2; }

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
self="$here/$(basename "${BASH_SOURCE[0]}")"

seeds_spec="" replicates="" turns="" units=199 log_every=100 out="replicates" jobs="" program=""
slurm_file="" partition="" time_limit="" mode="run" one_seed="" movie_every=""

need() { [ $# -ge 2 ] && [ -n "$2" ] || die "option $1 needs a value"; }
whole() { [[ "$2" =~ ^[0-9]+$ ]] && [ "${#2}" -le 9 ] || die "option $1: \"$2\" is not a whole number"; }
# A whole number low..high, checked before anything starts.
within() {
  whole "$1" "$2"
  [ $((10#$2)) -ge "$3" ] && [ $((10#$2)) -le "$4" ] || die "option $1: $2 is not a whole number $3..$4"
}

while [ $# -gt 0 ]; do
  case "$1" in
    --seeds) need "$@"; seeds_spec="$2"; shift 2 ;;
    --replicates) need "$@"; whole "$1" "$2"; replicates="$2"; shift 2 ;;
    --turns) need "$@"; within "$1" "$2" 0 99999999; turns="$((10#$2))"; shift 2 ;;
    --units) need "$@"; within "$1" "$2" 80 3600; units="$((10#$2))"; shift 2 ;;
    --log-every) need "$@"; within "$1" "$2" 1 99999999; log_every="$((10#$2))"; shift 2 ;;
    --movie-every) need "$@"; within "$1" "$2" 1 99999999; movie_every="$((10#$2))"; shift 2 ;;
    --out) need "$@"; out="$2"; shift 2 ;;
    --jobs) need "$@"; within "$1" "$2" 1 100000; jobs="$((10#$2))"; shift 2 ;;
    --program) need "$@"; program="$2"; shift 2 ;;
    --slurm) need "$@"; slurm_file="$2"; mode="slurm"; shift 2 ;;
    --partition) need "$@"; partition="$2"; shift 2 ;;
    --time) need "$@"; time_limit="$2"; shift 2 ;;
    --summary) mode="summary"; shift ;;
    --run-one) need "$@"; whole "$1" "$2"; one_seed="$2"; mode="one"; shift 2 ;;
    -h|--help) usage; exit 0 ;;
    *) die "unknown option $1 (see --help)" ;;
  esac
done

# Seeds from "1-8,12": each a whole number, ranges ascending, no seed twice.
expand_seeds() {
  local spec="$1" part from to s
  local -A seen=()
  IFS=',' read -ra parts <<<"$spec"
  [ ${#parts[@]} -gt 0 ] || die "option --seeds: no seed in \"$spec\""
  for part in "${parts[@]}"; do
    if [[ "$part" =~ ^([0-9]{1,18})-([0-9]{1,18})$ ]]; then
      from=$((10#${BASH_REMATCH[1]})) to=$((10#${BASH_REMATCH[2]}))
      [ "$from" -le "$to" ] || die "option --seeds: range \"$part\" runs backwards"
      [ $((to - from)) -lt 100000 ] || die "option --seeds: range \"$part\" is too long"
    elif [[ "$part" =~ ^[0-9]{1,18}$ ]]; then
      from=$((10#$part)) to=$from
    else
      die "option --seeds: \"$part\" is not a seed or a range of seeds"
    fi
    for ((s = from; s <= to; s++)); do
      [ -z "${seen[$s]:-}" ] || die "option --seeds: seed $s is given twice"
      seen[$s]=1
      echo "$s"
    done
  done
}

find_program() {
  if [ -n "$program" ]; then
    [ -x "$program" ] || die "option --program: $program is not an executable program"
  elif [ -x "$here/../build/terravox" ]; then
    program="$here/../build/terravox"
  elif command -v terravox >/dev/null 2>&1; then
    program="$(command -v terravox)"
  else
    die "no terravox program: build it (./run.sh --help) or give --program FILE"
  fi
  program="$(cd "$(dirname "$program")" && pwd)/$(basename "$program")"
}

absolute_out() {
  mkdir -p -- "$out" || die "option --out: cannot make $out"
  out="$(cd -- "$out" && pwd)"
}

# The stored turn of a world directory (first line of ENVIRON.DAT), or 0 without a world.
stored_turn() {
  local environ="$1/ENVIRON.DAT" line
  [ -f "$environ" ] || { echo 0; return; }
  IFS= read -r line <"$environ" || true
  line="${line//[$' \r']/}"
  [[ "$line" =~ ^-?[0-9]+$ ]] && echo "$line" || echo 0
}

# One replicate: runs the world of this seed up to the wanted turn; its output goes to run.txt.
run_one() {
  local seed="$1" dir="$out/seed-$1" done_turns left status=0
  mkdir -p -- "$dir"
  done_turns="$(stored_turn "$dir")"
  left=$((turns - done_turns))
  [ "$left" -gt 0 ] || left=0
  rm -f -- "$dir/status"
  # Stopped (by GNU parallel or by this script), the world ends its turn and saves it first.
  local pid
  trap 'kill -TERM "$pid" 2>/dev/null' INT TERM HUP
  "$program" --headless --dir "$dir" --seed "$seed" --units "$units" --turns "$left" \
    --log "$dir/log.csv" --log-every "$log_every" ${movie_every:+--movie "$dir/movie.gif" --movie-every "$movie_every"} \
    >>"$dir/run.txt" 2>&1 &
  pid=$!
  echo "$pid" >"$dir/.pid"
  # wait returns early when a signal is trapped: wait again until the world has saved and ended.
  while :; do
    status=0
    wait "$pid" || status=$?
    kill -0 "$pid" 2>/dev/null || break
  done
  rm -f -- "$dir/.pid"
  echo "$status" >"$dir/status"
  return "$status"
}

# Asks every world still running to end (each saves its turn first) and waits for them.
stop_worlds() {
  local pidfile pid
  for pidfile in "$out"/seed-*/.pid; do
    [ -f "$pidfile" ] || continue
    pid="$(cat "$pidfile" 2>/dev/null || true)"
    [[ "$pid" =~ ^[0-9]+$ ]] && kill -TERM "$pid" 2>/dev/null || true
  done
  for pidfile in "$out"/seed-*/.pid; do
    [ -f "$pidfile" ] || continue
    pid="$(cat "$pidfile" 2>/dev/null || true)"
    while [[ "$pid" =~ ^[0-9]+$ ]] && kill -0 "$pid" 2>/dev/null; do sleep 0.1; done
    rm -f -- "$pidfile"
  done
}

# Counts of a world directory from BIOSTAT.DAT (9-byte units: kind at byte 4, age in bytes 5..7).
world_counts() {
  od -An -v -tu1 -w9 -- "$1/BIOSTAT.DAT" | awk '
    NF == 9 { kind = $5; age = $6 * 65536 + $7 * 256 + $8
              if (kind == 1) a++; else if (kind == 2) { m++; if (age > eldest) eldest = age } else if (kind == 3) e++ }
    END { printf "%d,%d,%d,%s", a, m, e, (m > 0 ? eldest : "") }'
}

write_summary() {
  local summary="$out/summary.csv" tmp dir seed turn last status
  tmp="$(mktemp "$out/.summary.XXXXXX")"
  echo "seed,final_turn,autotrophs,adult_animals,eggs,eldest_age,last_extinction_turn,status" >"$tmp"
  for dir in "$out"/seed-*/; do
    dir="${dir%/}"
    seed="${dir##*/seed-}"
    [[ "$seed" =~ ^[0-9]+$ ]] || continue
    status="$(cat "$dir/status" 2>/dev/null || echo "")"
    if [ -f "$dir/ENVIRON.DAT" ] && [ -f "$dir/BIOSTAT.DAT" ]; then
      turn="$(stored_turn "$dir")"
      last="$(sed -n '5{s/[ \r]//g;p}' "$dir/ENVIRON.DAT")"
      # As the graph view: a founder egg in the first turns of a new world is no extinction.
      [[ "$last" =~ ^-?[0-9]+$ ]] && [ "$last" -gt 2 ] || last=""
      echo "$seed,$turn,$(world_counts "$dir"),$last,$status" >>"$tmp"
    else
      echo "$seed,,,,,,,$status" >>"$tmp"
    fi
  done
  # Seeds in numeric order, header first.
  { head -n 1 "$tmp"; tail -n +2 "$tmp" | sort -t, -k1,1n; } >"$tmp.sorted"
  mv -f -- "$tmp.sorted" "$summary"
  rm -f -- "$tmp"
  echo "$summary"
}

case "$mode" in
  summary)
    [ -d "$out" ] || die "option --out: $out does not exist"
    out="$(cd -- "$out" && pwd)"
    write_summary >/dev/null
    echo "Summary: $out/summary.csv"
    exit 0
    ;;
  one)
    [ -n "$turns" ] || die "option --turns is needed"
    find_program
    absolute_out
    run_one "$one_seed"
    exit $?
    ;;
esac

[ -n "$turns" ] || die "option --turns is needed (the turn each world runs to)"
if [ -n "$seeds_spec" ]; then
  seed_lines="$(expand_seeds "$seeds_spec")" || exit 2  # it said why
  mapfile -t seeds <<<"$seed_lines"
elif [ -n "$replicates" ]; then
  mapfile -t seeds < <(seq 1 "$replicates")
else
  die "give the seeds (--seeds 1-8) or their number (--replicates 8)"
fi
if [ -n "$replicates" ]; then
  [ "$replicates" -ge 1 ] && [ "$replicates" -le ${#seeds[@]} ] ||
    die "option --replicates: $replicates is not 1..${#seeds[@]}, the number of seeds"
  seeds=("${seeds[@]:0:$replicates}")
fi
find_program
if [ "$mode" = run ]; then
  command -v parallel >/dev/null 2>&1 || die "GNU parallel is missing (apt-get install parallel)"
  [ -n "$jobs" ] || jobs="$(nproc)"
fi
absolute_out

if [ "$mode" = slurm ]; then
  # The batch file runs this script for one seed a task; every path in it is absolute and quoted.
  {
    echo "#!/bin/bash"
    echo "#SBATCH --job-name=terravox-replicates"
    echo "#SBATCH --array=0-$((${#seeds[@]} - 1))"
    echo "#SBATCH --ntasks=1"
    echo "#SBATCH --cpus-per-task=1"
    printf '#SBATCH --output=%s/slurm-%%A_%%a.txt\n' "$out"
    [ -z "$partition" ] || printf '#SBATCH --partition=%s\n' "$partition"
    [ -z "$time_limit" ] || printf '#SBATCH --time=%s\n' "$time_limit"
    echo "# Afterwards: $(printf '%q' "$self") --summary --out $(printf '%q' "$out")"
    echo "set -eu"
    echo "seeds=(${seeds[*]})"
    printf 'exec %q --run-one "${seeds[$SLURM_ARRAY_TASK_ID]}" --out %q --turns %q --units %q --log-every %q --program %q%s\n' \
      "$self" "$out" "$turns" "$units" "$log_every" "$program" "${movie_every:+ --movie-every $movie_every}"
  } >"$slurm_file.tmp"
  mv -f -- "$slurm_file.tmp" "$slurm_file"
  echo "Slurm batch file: $slurm_file (${#seeds[@]} tasks). Submit it with: sbatch $slurm_file"
  exit 0
fi

worlds() { [ "$1" -eq 1 ] && echo "1 world" || echo "$1 worlds"; }
echo "Running $(worlds ${#seeds[@]}) to turn $turns, $jobs at a time, in $out" >&2
# Stopped itself, or GNU parallel stopped under it: the worlds it started end their turn, save it and stop.
stopped=""
parallel_pid=""
on_signal() {
  stopped="$1"
  [ -z "$parallel_pid" ] || kill -TERM "$parallel_pid" 2>/dev/null || true
  stop_worlds
}
trap 'on_signal INT' INT
trap 'on_signal TERM' TERM
trap 'on_signal HUP' HUP
rm -f -- "$out"/seed-*/status
printf '%s\n' "${seeds[@]}" >"$out/.seeds"
parallel --will-cite --halt never -j "$jobs" -q -a "$out/.seeds" \
  "$self" --run-one {} --out "$out" --turns "$turns" --units "$units" --log-every "$log_every" --program "$program" \
    ${movie_every:+--movie-every "$movie_every"} </dev/null &
parallel_pid=$!
parallel_status=0
while :; do
  parallel_status=0
  wait "$parallel_pid" 2>/dev/null || parallel_status=$?  # its death by a signal is told below, in words
  kill -0 "$parallel_pid" 2>/dev/null || break
done
parallel_pid=""
trap - INT TERM HUP
rm -f -- "$out/.seeds"
stop_worlds  # any a killed GNU parallel left behind
write_summary >/dev/null
echo "Summary: $out/summary.csv" >&2

# What happened, in words, from each world's own exit status.
failed=() unfinished=()
for seed in "${seeds[@]}"; do
  status_file="$out/seed-$seed/status"
  if [ ! -f "$status_file" ]; then
    unfinished+=("$seed")
  elif [ "$(cat "$status_file")" != 0 ]; then
    failed+=("$seed")
  fi
done
join() { local IFS=','; echo "$*" | sed 's/,/, /g'; }
status=0
if [ -n "$stopped" ]; then
  echo "replicates.sh: stopped by SIG$stopped; the worlds that were running saved their last turn and stopped" \
    "(run the same command again to go on)" >&2
  status=130
elif [ "$parallel_status" -gt 128 ] && [ "$parallel_status" -lt 160 ]; then
  echo "replicates.sh: GNU parallel was killed (signal $((parallel_status - 128))); the worlds it had started were" \
    "stopped at their last saved turn (run the same command again to go on)" >&2
  status=1
fi
if [ ${#failed[@]} -gt 0 ]; then
  echo "replicates.sh: $(worlds ${#failed[@]}) of ${#seeds[@]} failed (seed $(join "${failed[@]}")); see run.txt in" \
    "their folders" >&2
  [ "$status" -ne 0 ] || status=1
fi
if [ ${#unfinished[@]} -gt 0 ] && [ "$status" -eq 0 ]; then
  echo "replicates.sh: $(worlds ${#unfinished[@]}) of ${#seeds[@]} did not run to the end (seed $(join "${unfinished[@]}"))" >&2
  status=1
fi
exit "$status"
