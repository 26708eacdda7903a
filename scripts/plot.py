#!/usr/bin/env python3
"""Plots of a run, as PNG, with matplotlib:

  plot.py log FILE.csv --out pop.png          populations over time from a --log CSV
  plot.py replicates DIR --out band.png       each population's mean over the seeds of a
                                              scripts/replicates.sh folder, with a band from the
                                              lowest to the highest seed
  plot.py muller PHYLOGENY.csv --out sp.png   each species' share of the living animals and eggs
                                              over time, stacked, each species drawn inside the one
                                              it branched from (from --phylogeny-csv)

Options: --out FILE (required), --title TEXT, --width INCHES (default 6), --dpi N (default 80),
--every N (muller: turns between two samples, default: about 400 samples)."""
import argparse
import csv
import glob
import os
import sys

SERIES = [("autotrophs", "autotrophs", "tab:green"), ("adult_animals", "adult animals", "tab:red"),
          ("eggs", "eggs", "tab:orange")]


def fail(message):
    print("plot.py: " + message, file=sys.stderr)
    sys.exit(1)


def read_csv(path, needed):
    try:
        with open(path, newline="") as f:
            rows = list(csv.DictReader(f))
    except OSError as e:
        fail(f"{path}: {e.strerror}")
    if not rows:
        fail(f"{path}: no rows")
    missing = [c for c in needed if c not in rows[0]]
    if missing:
        fail(f"{path}: no column {missing[0]} (is it the right kind of CSV?)")
    return rows


def number(text):
    return float(text) if text not in ("", None) else float("nan")


def figure(args):
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt
    fig, ax = plt.subplots(figsize=(args.width, args.width / 2))
    return plt, fig, ax


def save(plt, fig, ax, args, default_title):
    ax.set_title(args.title or default_title, fontsize=10)
    ax.set_xlabel("turn")
    ax.margins(x=0)
    fig.tight_layout()
    try:
        fig.savefig(args.out, dpi=args.dpi)
    except OSError as e:
        fail(f"{args.out}: {e.strerror}")
    plt.close(fig)


def plot_log(args):
    rows = read_csv(args.input, ["turn"] + [c for c, _, _ in SERIES])
    turns = [int(r["turn"]) for r in rows]
    plt, fig, ax = figure(args)
    for column, label, colour in SERIES:
        ax.plot(turns, [number(r[column]) for r in rows], label=label, color=colour, linewidth=1)
    ax.set_ylabel("units")
    if "species_alive" in rows[0] and any(r["species_alive"] for r in rows):
        right = ax.twinx()
        right.plot(turns, [number(r["species_alive"]) for r in rows], label="species alive", color="tab:blue",
                   linewidth=1, linestyle="--")
        right.set_ylabel("species alive")
        lines = ax.get_legend_handles_labels()
        more = right.get_legend_handles_labels()
        ax.legend(lines[0] + more[0], lines[1] + more[1], fontsize=7, loc="upper right")
    else:
        ax.legend(fontsize=7, loc="upper right")
    save(plt, fig, ax, args, os.path.basename(args.input))


def plot_replicates(args):
    logs = sorted(glob.glob(os.path.join(args.input, "seed-*", "log.csv")))
    if not logs:
        fail(f"{args.input}: no seed-*/log.csv (a folder of scripts/replicates.sh?)")
    # turn -> column -> values over the seeds
    table = {}
    for path in logs:
        for r in read_csv(path, ["turn"] + [c for c, _, _ in SERIES]):
            row = table.setdefault(int(r["turn"]), {})
            for column, _, _ in SERIES:
                value = number(r[column])
                if value == value:
                    row.setdefault(column, []).append(value)
    turns = sorted(table)
    plt, fig, ax = figure(args)
    for column, label, colour in SERIES:
        values = [table[t].get(column, []) for t in turns]
        kept = [(t, v) for t, v in zip(turns, values) if v]
        xs = [t for t, _ in kept]
        ax.plot(xs, [sum(v) / len(v) for _, v in kept], color=colour, linewidth=1, label=f"{label} (mean)")
        ax.fill_between(xs, [min(v) for _, v in kept], [max(v) for _, v in kept], color=colour, alpha=0.2,
                        linewidth=0)
    ax.set_ylabel(f"units, {len(logs)} seeds")
    ax.legend(fontsize=7, loc="upper right")
    save(plt, fig, ax, args, f"{os.path.basename(os.path.normpath(args.input))}: mean and range over the seeds")


def plot_muller(args):
    rows = read_csv(args.input, ["id", "ancestor_list", "origin_time", "destruction_time", "species"])
    lives = []
    first = {}  # species -> its first life
    by_id = {}
    for r in rows:
        life = (int(r["id"]), int(r["species"]), int(r["origin_time"]),
                int(r["destruction_time"]) if r["destruction_time"] else None, r["ancestor_list"])
        lives.append(life)
        by_id[life[0]] = life
        first.setdefault(life[1], life)
    start = min(l[2] for l in lives)
    end = max(max(l[2], l[3] or l[2]) for l in lives) + 1
    every = args.every or max(1, (end - start) // 400)
    samples = list(range(start, end, every))
    # The species each one branched from: its first member's mother's.
    parent = {}
    for species, life in first.items():
        ancestors = life[4].strip("[]").split(",")
        mother = by_id.get(int(ancestors[0])) if ancestors[0].strip() not in ("", "none") else None
        parent[species] = mother[1] if mother and mother[1] != species else None
    counts = {s: [0] * len(samples) for s in first}
    for _, species, born, died, _ in lives:
        last = died if died is not None else end
        lo = max(0, -(-(born - start) // every))
        for k in range(lo, len(samples)):
            if samples[k] >= last:
                break
            counts[species][k] += 1
    totals = [sum(counts[s][k] for s in counts) for k in range(len(samples))]
    # Each species is drawn inside the one it branched from: half of the parent below its
    # descendants, half above.
    children = {}
    for s in sorted(first):
        children.setdefault(parent[s], []).append(s)
    layers = []
    stack = [(s, False) for s in reversed(children.get(None, []))]
    while stack:
        s, closing = stack.pop()
        layers.append((s, 0.5 if children.get(s) else 1.0))
        if not closing and children.get(s):
            stack.append((s, True))
            stack.extend((c, False) for c in reversed(children[s]))
    shares = []
    for s, part in layers:
        shares.append([part * counts[s][k] / totals[k] if totals[k] else 0 for k in range(len(samples))])
    plt, fig, ax = figure(args)
    import matplotlib.cm as cm
    palette = cm.get_cmap("tab20")
    colours = [palette((s - 1) % 20) for s, _ in layers]
    # Each band edged in its own colour: the two halves of a species show no seam between them.
    for band, colour in zip(ax.stackplot(samples, shares, colors=colours), colours):
        band.set_edgecolor(colour)
        band.set_linewidth(0.5)
    ax.set_ylim(0, 1)
    ax.set_ylabel("share of the living")
    save(plt, fig, ax, args, f"{len(first)} species")


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("kind", choices=["log", "replicates", "muller"])
    p.add_argument("input")
    p.add_argument("--out", required=True)
    p.add_argument("--title")
    p.add_argument("--width", type=float, default=6)
    p.add_argument("--dpi", type=int, default=80)
    p.add_argument("--every", type=int)
    args = p.parse_args()
    if args.every is not None and args.every < 1:
        fail("option --every: needs a whole number of turns, 1 or more")
    {"log": plot_log, "replicates": plot_replicates, "muller": plot_muller}[args.kind](args)


if __name__ == "__main__":
    main()
