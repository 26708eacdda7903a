#!/usr/bin/env bash
# The replicates' Slurm job array on a real single-node Slurm: munged, slurmctld and slurmd are
# started here for localhost, in a temporary folder, and stopped at the end. If they cannot start,
# the test says so and fails; it never passes without them.
set -euo pipefail
program="$1"
script="$(cd "$(dirname "$0")/../../scripts" && pwd)/replicates.sh"
fail() { echo "FAIL: $*"; exit 1; }

for tool in munged munge slurmctld slurmd sbatch sinfo scancel python3; do
  command -v "$tool" >/dev/null || fail "$tool is missing (scripts/deps.sh installs slurm-wlm and munge)"
done
[ "$(id -u)" = 0 ] || fail "slurmd needs root to run jobs; run the tests as root (as CI does)"

tmp="$(mktemp -d /tmp/terravox-slurm.XXXXXX)"
chmod 711 "$tmp"  # munged wants the way to its socket open to everyone
pids=()
cleanup() {
  if [ -n "${SLURM_CONF:-}" ]; then timeout 10 scancel --quiet --name=terravox-replicates 2>/dev/null || true; fi
  local pid i
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[$i]}" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$pid" 2>/dev/null || true
  done
  rm -rf "$tmp"
}
trap cleanup EXIT
show_logs() {
  local f
  for f in "$tmp"/munged.out "$tmp"/slurmctld.out "$tmp"/slurmd.out; do
    [ -f "$f" ] && { echo "--- $(basename "$f")"; tail -n 15 "$f"; }
  done
  return 0
}

# munge: a fresh key and a socket of our own.
head -c 1024 /dev/urandom >"$tmp/munge.key"
chmod 400 "$tmp/munge.key"
munged -F -f --num-threads=4 --socket="$tmp/munge.sock" --key-file="$tmp/munge.key" \
  --pid-file="$tmp/munged.pid" --seed-file="$tmp/munged.seed" --log-file="$tmp/munged.log" >"$tmp/munged.out" 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -S "$tmp/munge.sock" ] && break; sleep 0.1; done
munge -S "$tmp/munge.sock" -n >/dev/null 2>&1 || { show_logs; fail "munged did not start"; }

read -r ctld_port slurmd_port < <(python3 -c '
import socket
s = [socket.socket() for _ in range(2)]
for x in s: x.bind(("127.0.0.1", 0))
print(*[x.getsockname()[1] for x in s])')
mkdir "$tmp/state" "$tmp/spool"
cat >"$tmp/slurm.conf" <<CONF
ClusterName=terravoxtest
SlurmctldHost=localhost(127.0.0.1)
SlurmctldPort=$ctld_port
SlurmdPort=$slurmd_port
AuthType=auth/munge
AuthInfo=socket=$tmp/munge.sock
CredType=cred/munge
SlurmUser=root
SlurmdUser=root
StateSaveLocation=$tmp/state
SlurmdSpoolDir=$tmp/spool
SlurmctldPidFile=$tmp/slurmctld.pid
SlurmdPidFile=$tmp/slurmd.pid
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
SchedulerType=sched/builtin
SelectType=select/cons_tres
SelectTypeParameters=CR_Core
MpiDefault=none
ReturnToService=2
NodeName=localhost NodeAddr=127.0.0.1 CPUs=$(nproc) RealMemory=100 State=UNKNOWN
PartitionName=test Nodes=localhost Default=YES MaxTime=INFINITE State=UP
CONF
export SLURM_CONF="$tmp/slurm.conf"
slurmctld -D -i -f "$SLURM_CONF" >"$tmp/slurmctld.out" 2>&1 &
pids+=($!)
slurmd -D -N localhost -f "$SLURM_CONF" >"$tmp/slurmd.out" 2>&1 &
pids+=($!)

state=""
for _ in $(seq 120); do
  state="$(timeout 5 sinfo -h -n localhost -o %T 2>/dev/null || true)"
  [ "$state" = idle ] && break
  sleep 0.5
done
[ "$state" = idle ] || { show_logs; fail "the Slurm node did not come up (state '${state:-none}')"; }

# Three seeds, one task each, run by Slurm to turn 20; then the summary.
"$script" --seeds 11-13 --turns 20 --units 80 --log-every 5 --out "$tmp/runs" --program "$program" \
  --slurm "$tmp/job.sbatch" >/dev/null
timeout 150 sbatch --wait --quiet "$tmp/job.sbatch" || { show_logs; cat "$tmp"/runs/slurm-*.txt 2>/dev/null; fail "the job array failed"; }
"$script" --summary --out "$tmp/runs" >/dev/null
[ "$(tail -n +2 "$tmp/runs/summary.csv" | cut -d, -f1,2,8 | tr '\n' ' ')" = "11,20,0 12,20,0 13,20,0 " ] ||
  fail "summary: $(cat "$tmp/runs/summary.csv")"
for seed in 11 12 13; do
  [ "$(cut -d, -f1 "$tmp/runs/seed-$seed/log.csv" | tail -n +2 | tr '\n' ' ')" = "0 5 10 15 20 " ] ||
    fail "log of seed $seed: $(cat "$tmp/runs/seed-$seed/log.csv")"
  mkdir "$tmp/direct-$seed"
  (cd "$tmp/direct-$seed" && "$program" --headless --seed "$seed" --units 80 --turns 20 >/dev/null 2>&1)
  cmp -s "$tmp/runs/seed-$seed/BIOSTAT.DAT" "$tmp/direct-$seed/BIOSTAT.DAT" || fail "seed $seed: another world than a direct run"
done
echo "slurm: a job array of 3 replicates ran on a single-node Slurm"
