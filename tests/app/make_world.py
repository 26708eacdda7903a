#!/usr/bin/env python3
"""Writes a small stored world by hand, to put the simulation through situations that a
random new world reaches only rarely: crowds that eat, share, fight and lay, hatching eggs,
deaths and their seedlings, the founder rule, a full table, odd kind bytes, the turn wrap,
animals alone in far corners, a BRAINS.DAT cut short, odd values in every field."""
import argparse
import os
import random
import struct

RECORD = 4608
BRAIN = 2304


def unit(x, y, heading=0, energy=0, kind=0, age=0, variety=0):
    return bytes([x, y, heading, energy, kind, (age >> 16) & 255, (age >> 8) & 255, age & 255, variety])


def random_brain(rng, outputs=None, active=0.35):
    """A primary and a secondary brain with random wiring, many connections switched on."""
    halves = []
    for _ in range(2):
        b = bytearray(BRAIN)
        for n in range(256):
            b[9 * n] = rng.randrange(256)
            for c in range(4):
                b[9 * n + 1 + 2 * c] = rng.randrange(256)
                b[9 * n + 2 + 2 * c] = rng.randrange(256) if rng.random() < active else rng.randrange(16) << 4
        halves.append(b)
    if outputs:
        for neuron, value in outputs.items():
            halves[0][9 * neuron] = value
    return bytes(halves[0] + halves[1])


def scenario(name, rng):
    """Returns (maxUnit, units, brains {slot: record}, environ dict)."""
    env = dict(turn=rng.randrange(1000), mutation=rng.randrange(4), view=-1, extinction=0)
    units, brains = [], {}
    if name == "crowd":
        max_unit = 120
        for i in range(max_unit + 1):
            r = rng.random()
            x, y = 100 + rng.randrange(7), 100 + rng.randrange(7)
            if r < 0.35:
                units.append(unit(x, y, rng.randrange(256), rng.randrange(60, 256), 2, rng.randrange(500), rng.randrange(16)))
                brains[i] = random_brain(rng, {252: rng.randrange(256), 255: rng.randrange(256)})
            elif r < 0.6:
                units.append(unit(x, y, 0, rng.randrange(200), 1, 0, rng.randrange(1, 16)))
            elif r < 0.7:
                units.append(unit(x, y, rng.randrange(12), rng.randrange(256), 3, 0, rng.randrange(16)))
                brains[i] = random_brain(rng)
            else:
                units.append(unit(rng.randrange(256), rng.randrange(201)))
    elif name == "massattack":
        max_unit = 200
        for i in range(max_unit + 1):
            if i < 160:
                units.append(unit(50, 50, 0, 200, 2, 10, 3))
                brains[i] = random_brain(rng, {252: 255}, active=0.0)
            elif i < 170:
                units.append(unit(51, 50, 0, 30, 1, 0, 5))
            else:
                units.append(unit(0, 0))
    elif name == "dying":
        max_unit = 90
        for i in range(max_unit + 1):
            if i < 12:
                units.append(unit(rng.randrange(256), rng.randrange(201), 0, rng.randrange(3), 2, 0, rng.randrange(16)))
                brains[i] = random_brain(rng, {254: 3})
            elif i < 20:
                units.append(unit(rng.randrange(256), rng.randrange(201), 0, 5 * 13 - 1, 1, 0, 5))
            else:
                units.append(unit(0, 0, 0, 0, 0))
        env["turn"] = 8 * rng.randrange(100)
    elif name == "full":
        max_unit = 80
        for i in range(max_unit + 1):
            if i % 3 == 0:
                units.append(unit(20 + i % 5, 20 + i % 4, 0, 250, 2, 16777214 - i, i % 16))
                brains[i] = random_brain(rng, {255: 255, 254: 0})
            elif i % 3 == 1:
                units.append(unit(20 + i % 5, 20 + i % 4, 0, 100, 1, 0, 1 + i % 15))
            else:
                units.append(unit(20 + i % 5, 20 + i % 4, 3, 100, 3, 0, i % 16))
                brains[i] = random_brain(rng)
        units[7] = unit(1, 1, 0, 0, 7, 0, 0)  # an odd kind byte is shown and skipped
    elif name == "wrap":
        max_unit = 150
        for i in range(max_unit + 1):
            if i % 4 == 0:
                units.append(unit(rng.randrange(256), rng.randrange(201), 0, 150, 2, 0, 2))
                brains[i] = random_brain(rng)
            else:
                units.append(unit(rng.randrange(256), rng.randrange(201), 0, rng.randrange(20), 1, 0, 1 + rng.randrange(15)))
        env["turn"] = 99999995
        env["view"] = 2
        env["extinction"] = 99999990
    elif name == "lonely":
        # Animals in far corners sense nothing of a kind within 254, so those rows keep the
        # units they named for the animal before (slot 0 at the start of a run).
        max_unit = 100
        units = [unit(rng.randrange(256), rng.randrange(201)) for _ in range(max_unit + 1)]
        for n, (x, y) in enumerate([(0, 0), (255, 200), (255, 0), (250, 3), (0, 200), (128, 100)]):
            i = 3 + 7 * n
            units[i] = unit(x, y, 0, rng.randrange(80, 256), 2, rng.randrange(50), rng.randrange(16))
            brains[i] = random_brain(rng, {252: rng.randrange(256), 254: rng.randrange(4)})
        units[60] = unit(2, 198, 0, 40, 1, 0, 4)
        units[61] = unit(253, 1, 5, 90, 3, 0, 9)
        brains[61] = random_brain(rng)
    elif name == "short":
        # BRAINS.DAT ends inside a record: later animals have no record at all, one only a part.
        max_unit = 80
        for i in range(max_unit + 1):
            if i % 5 == 0:
                units.append(unit(100 + rng.randrange(9), 100 + rng.randrange(9), 0, rng.randrange(90, 256), 2, 0, rng.randrange(16)))
                brains[i] = random_brain(rng, {255: rng.randrange(256)})
            elif i % 5 == 1:
                units.append(unit(100 + rng.randrange(9), 100 + rng.randrange(9), 0, rng.randrange(200), 1, 0, rng.randrange(1, 16)))
            else:
                units.append(unit(rng.randrange(256), rng.randrange(201)))
        env["brains_bytes"] = rng.choice([40, 50, 60]) * RECORD + rng.randrange(1, RECORD)
    elif name == "odd":
        # Growth rates 0 and past 15, saturated ages, hatch counters 0 and 255, odd kind bytes,
        # the last turn before the wrap, the largest mutation count.
        max_unit = 80
        for i in range(max_unit + 1):
            r = rng.random()
            x, y = 60 + rng.randrange(6), 60 + rng.randrange(6)
            if r < 0.2:
                units.append(unit(x, y, 0, rng.choice([0, 1, 255]), 2, rng.choice([16777215, 16777214, 0]), rng.randrange(256)))
                brains[i] = random_brain(rng, {254: 0, 252: rng.randrange(256)})
            elif r < 0.4:
                units.append(unit(x, y, 0, rng.randrange(256), 1, 0, rng.choice([0, 1, 15, 16, 17, 20, 255])))
            elif r < 0.5:
                units.append(unit(x, y, rng.choice([0, 1, 255]), rng.randrange(256), 3, 0, rng.randrange(256)))
                brains[i] = random_brain(rng)
            elif r < 0.55:
                units.append(unit(x, y, 0, 0, rng.choice([4, 255]), 0, 0))
            else:
                units.append(unit(rng.randrange(256), rng.randrange(201), 0, 0, 0, 0, rng.randrange(256)))
        env.update(turn=rng.choice([99999999, 99999996]), mutation=rng.choice([0, 255]),
                   extinction=rng.choice([-5, 99999999]), view=rng.choice([-1, 0, 2]))
    else:
        raise SystemExit("unknown scenario " + name)
    return max_unit, units, brains, env


def write_world(d, name, seed):
    rng = random.Random(seed)
    max_unit, units, brains, env = scenario(name, rng)
    os.makedirs(d, exist_ok=True)
    with open(os.path.join(d, "BIOSTAT.DAT"), "wb") as f:
        f.write(b"".join(units))
    size = (max(brains) + 1) * RECORD if brains else 0
    data = bytearray(size)
    for slot, record in brains.items():
        data[slot * RECORD:(slot + 1) * RECORD] = record
    with open(os.path.join(d, "BRAINS.DAT"), "wb") as f:
        f.write(bytes(data[:env.get("brains_bytes", len(data))]))
    with open(os.path.join(d, "HISTORY.DAT"), "wb") as f:
        f.write(b"".join(struct.pack("<h", rng.randrange(-1, 300)) for _ in range(2551 * 3)))

    def line(v):
        return ("-" if v < 0 else " ") + str(abs(v)) + " \r\n"

    with open(os.path.join(d, "ENVIRON.DAT"), "w", newline="") as f:
        f.write(line(env["turn"]) + line(env["mutation"]) + line(max_unit) + line(env["view"]) + line(env["extinction"]))


if __name__ == "__main__":
    p = argparse.ArgumentParser()
    p.add_argument("--dir", required=True)
    p.add_argument("--scenario", required=True)
    p.add_argument("--seed", type=int, default=1)
    a = p.parse_args()
    write_world(a.dir, a.scenario, a.seed)
