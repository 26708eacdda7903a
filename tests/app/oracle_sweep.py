#!/usr/bin/env python3
"""The wide agreement sweep with the reference simulator, too long for ctest (an hour or so on two
cores for the whole set): new worlds over many seeds, sizes and turn counts (across the history's
2,551 rows), worlds continued over several runs, stored worlds from make_world.py, and worlds run
in the window form (paused, in graph view, with the mutation count changed, resumed, continued
through the stored-world box) and continued without one.

    python3 tests/app/oracle_sweep.py --terravox build/terravox [--oracle ../shared/oracle]
                                      [--jobs 2] [--only new,small,long,chains,stored,window]
                                      [--keep DIR]

One line per case; the directories of a case that differs are kept under --keep. Exit status 1
when any case differs."""
import argparse
import os
import random
import shutil
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor

HERE = os.path.dirname(os.path.abspath(__file__))
SCENARIOS = ("crowd", "massattack", "dying", "full", "wrap", "lonely", "short", "odd")


def cases(only):
    """(family, name, start, runs): start is ('new', units), ('stored', scenario, seed),
    ('window', units, seed, script) or ('window-stored', units, seed, turns, script);
    runs are (turns, seed) of headless runs, the first with the units of a new world."""
    rng = random.Random(7)
    out = []
    if "new" in only:
        turns = [0, 1, 2, 9, 10, 11, 19, 20, 21, 100, 255, 256, 257, 300, 511, 999]
        k = 0
        for seed in range(1, 41):
            for units in (80, 199, 256, 300):
                t = turns[k % len(turns)]
                k += 1
                out.append(("new", "new-%d-%d-%d" % (units, seed, t), ("new", units), [(t, seed)]))
        for seed in range(41, 121):
            units = [80, 150, 199, 256, 101, 333][seed % 6]
            t = [400, 777, 1000, 1281, 1500, 613][seed % 6]
            out.append(("new", "more-%d-%d-%d" % (units, seed, t), ("new", units), [(min(t, 600) if units > 199 else t, seed)]))
        for seed, (units, t) in enumerate([(600, 50), (600, 300), (1000, 100), (1000, 400), (3600, 3),
                                           (3600, 12), (3600, 40), (3600, 120)], 1):
            out.append(("new", "big-%d-%d-%d" % (units, seed, t), ("new", units), [(t, seed)]))
        for seed in (0, 2**32, 2**63, 2**64 - 1):
            out.append(("new", "seed-%d" % seed, ("new", 120), [(60, seed)]))
    if "small" in only:
        turns = [0, 1, 10, 255, 256, 300, 2550]
        k = 0
        for seed in range(1, 41):
            for units in (1, 2, 3, 5, 10, 20, 50):
                t = turns[k % len(turns)]
                k += 1
                out.append(("small", "small-%d-%d-%d" % (units, seed, t), ("new", units), [(t, seed)]))
    if "long" in only:
        for seed, (units, t) in enumerate([(80, 2551), (80, 5105), (80, 10001), (199, 2549), (199, 2560),
                                           (199, 4999), (256, 3333)], 1):
            out.append(("long", "long-%d-%d-%d" % (units, seed, t), ("new", units), [(t, 60 + seed)]))
        out.append(("long", "long-chain-80", ("new", 80), [(1275, 61), (1276, 62), (1000, 63)]))
    if "chains" in only:
        turns = [1, 3, 9, 10, 11, 37, 100, 255, 256, 400, 0]
        for c in range(60):
            units = rng.choice([80, 80, 120, 199, 256, 300])
            runs = [(rng.choice(turns[:-1]), rng.randint(1, 10**6))]
            runs += [(rng.choice(turns), rng.randint(1, 10**6)) for _ in range(rng.randint(1, 4))]
            if units >= 199:
                runs = [(min(t, 150), s) for t, s in runs]
            out.append(("chains", "chain-%d-%d" % (c, units), ("new", units), runs))
        out.append(("chains", "chain-600", ("new", 600), [(200, 5), (150, 6), (1, 7)]))
    if "stored" in only:
        for scenario in SCENARIOS:
            for seed in range(1, 13):
                runs = [([1, 2, 5, 11, 40, 120][seed % 6], 1000 + seed)]
                if seed % 3 == 0:
                    runs.append((rng.choice([0, 7, 30]), 77 + seed))
                out.append(("stored", "stored-%s-%d" % (scenario, seed), ("stored", scenario, seed), runs))
    if "window" in only:
        for s in range(1, 13):
            units = [80, 120, 199, 256][s % 4]
            k = 5 + 7 * s
            scripts = {
                "plain": ("wait %d\nkey Esc\n" % k, []),
                "paused": ("wait %d\nkey p\nwait 6\nkey Esc\n" % k, [(20 + s, 100 + s)]),
                "graph": ("wait %d\nkey g\nwait 12\nkey p\nwait 4\nkey Esc\n" % k, [(13, 200 + s), (7, 300 + s)]),
                "mutation": ("wait %d\nkey R\nwait 3\nkey t\nwait 2\nkey p\nwait 3\nkey p\nwait 2\nkey Esc\n" % k,
                             [(31, 400 + s)]),
                "resumed": ("wait %d\nkey p\nwait 5\nkey v\nwait 9\nkey p\nwait 2\nkey Esc\n" % k, [(17, 500 + s)]),
                "help": ("wait %d\nkey F1\nwait 3\nkey Esc\nwait 4\nkey Esc\n" % k, [(12, 600 + s)]),
            }
            for what, (script, runs) in scripts.items():
                out.append(("window", "window-%s-%d" % (what, s), ("window", units, s, script), runs))
            out.append(("window", "window-enter-%d" % s,
                        ("window-stored", units, s, 20 + 9 * s, "wait 3\nkey Enter\nwait %d\nkey Esc\n" % (10 + 5 * s)), []))
            out.append(("window", "window-countdown-%d" % s,
                        ("window-stored", units, s, 7 + s, "wait 3\nsleep 6\nwait %d\nkey Esc\n" % (15 + s)), []))
    return out


class Sweep:
    def __init__(self, args):
        self.terravox = os.path.abspath(args.terravox)
        self.oracle = os.path.abspath(args.oracle)
        self.keep = args.keep
        self.work = tempfile.mkdtemp(prefix="oracle-sweep-")

    def run(self, argv, cwd=None):
        r = subprocess.run(argv, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        if r.returncode != 0:
            raise RuntimeError("%s: status %d: %s" % (" ".join(map(str, argv)), r.returncode, r.stderr.strip()[-300:]))

    def reference(self, d, turns, seed, units=None):
        argv = ["python3", os.path.join(self.oracle, "oracle.py"), "--dir", d, "--turns", str(turns), "--seed", str(seed)]
        self.run(argv + (["--units", str(units)] if units is not None else []))

    def program(self, d, turns, seed, units=None):
        argv = [self.terravox, "--headless", "--turns", str(turns), "--seed", str(seed)]
        self.run(argv + (["--units", str(units)] if units is not None else []), cwd=d)

    def window(self, d, script, seed, units=None):
        path = os.path.join(self.work, os.path.basename(d) + ".txt")
        with open(path, "w") as f:
            f.write(script)
        argv = [self.terravox, "--script", path, "--no-intro", "--clock", "10:00", "--seed", str(seed)]
        self.run(argv + (["--units", str(units)] if units is not None else []), cwd=d)

    @staticmethod
    def turn(d):
        with open(os.path.join(d, "ENVIRON.DAT")) as f:
            return int(f.read().split()[0])

    def case(self, c):
        family, name, start, runs = c
        a, b = os.path.join(self.work, name + "-a"), os.path.join(self.work, name + "-b")
        try:
            os.makedirs(a)
            units = None
            if start[0] == "new":
                os.makedirs(b)
                units = start[1]
            elif start[0] == "stored":
                self.run(["python3", os.path.join(HERE, "make_world.py"), "--dir", a, "--scenario", start[1],
                          "--seed", str(start[2])])
                shutil.copytree(a, b)
            elif start[0] == "window":
                _, u, seed, script = start
                self.window(a, script, seed, u)
                if "key g" in script or "key R" in script:  # the files keep the view or count chosen
                    shutil.copytree(a, b)
                else:  # otherwise the window form is a run like any other
                    os.makedirs(b)
                    self.reference(b, self.turn(a), seed, u)
                    if runs:
                        self.compare(a, b)
                        shutil.rmtree(b)
                        shutil.copytree(a, b)
            else:  # a stored world continued through the stored-world box
                _, u, seed, turns, script = start
                self.program(a, turns, seed, u)
                shutil.copytree(a, b)
                self.window(a, script, seed + 50)
                self.reference(b, self.turn(a) - turns, seed + 50)
            for k, (turns, seed) in enumerate(runs):
                self.program(a, turns, seed, units if k == 0 else None)
                self.reference(b, turns, seed, units if k == 0 else None)
            self.compare(a, b)
        except Exception as e:  # a difference or a failed run
            if self.keep:
                for d in (a, b):
                    if os.path.isdir(d):
                        shutil.copytree(d, os.path.join(self.keep, os.path.basename(d)), dirs_exist_ok=True)
            return False, "DIFF  %s: %s" % (name, e)
        finally:
            shutil.rmtree(a, ignore_errors=True)
            shutil.rmtree(b, ignore_errors=True)
        return True, "ok    %s" % name

    def compare(self, a, b):
        r = subprocess.run(["python3", os.path.join(self.oracle, "compare.py"), a, b], stdout=subprocess.PIPE,
                           stderr=subprocess.STDOUT, text=True)
        if r.returncode != 0:
            raise RuntimeError(r.stdout.strip())


def main():
    p = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    p.add_argument("--terravox", required=True)
    p.add_argument("--oracle", default=os.path.join(HERE, "..", "..", "..", "shared", "oracle"))
    p.add_argument("--jobs", type=int, default=2)
    p.add_argument("--only", default="new,small,long,chains,stored,window")
    p.add_argument("--keep", help="folder for the directories of differing cases")
    args = p.parse_args()
    sweep = Sweep(args)
    todo = cases(set(args.only.split(",")))
    bad = 0
    try:
        with ThreadPoolExecutor(args.jobs) as pool:
            for ok, line in pool.map(sweep.case, todo):
                print(line, flush=True)
                bad += not ok
    finally:
        shutil.rmtree(sweep.work, ignore_errors=True)
    print("%d cases, %d differ" % (len(todo), bad))
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
