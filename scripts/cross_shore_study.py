#!/usr/bin/env python3
"""Runs kav2d on the cases where cross-shore strings are hardest to converge and reports, per run,
the steps at the outer-iteration limit after the first, the steps halved, the mean outer
iterations and the water balance.

Cases (written into a folder of their own under the work folder):
  coast     a sloping coast of 20 by 8 cells of 50 m, 1 m above the datum to 5 m deep, a tide of
            0.5 m held offshore (east), a cross-shore string on the south edge (or a wall), 8 h at
            60 s
  beach     a plane beach 1:50, 36 cells of 5 m across the shore (the last six dry) and NY along
            it, steered random waves from 25 degrees (five frequencies about 0.1 Hz, 35 bins of
            5 degrees spread as cos^10), the level held at 0 offshore (west), cross-shore strings
            at the south and north ends (both), the inflow end alone (in), the outflow end alone
            (out) or walls
  example   examples/cross_shore as it stands

Usage
  scripts/cross_shore_study.py KAV2D WORK coast [strings|walls]
  scripts/cross_shore_study.py KAV2D WORK beach [both|in|out|walls] [HOURS] [DT] [ENERGY] [NY]
  scripts/cross_shore_study.py KAV2D WORK example
"""
import math
import os
import re
import shutil
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))


def cart(nx, ny, dx, depth):
    t = f"GRID_NUMBER_CELLS_X {nx}\nGRID_NUMBER_CELLS_Y {ny}\nGRID_RESOLUTION_X_BEGIN\n"
    t += f"{dx}\n" * nx + "GRID_RESOLUTION_X_END\nGRID_RESOLUTION_Y_BEGIN\n"
    t += f"{dx}\n" * ny + "GRID_RESOLUTION_Y_END\nGRID_DEPTHS_BEGIN\n"
    t += "".join(f"{depth(i):.17g}\n" for _ in range(ny) for i in range(1, nx + 1))
    return t + "GRID_DEPTHS_END\nGRID_ACTIVITY_BEGIN\n" + "1\n" * (nx * ny) + "GRID_ACTIVITY_END\n"


def bid(ids):
    return "1\n%d\n%s\n" % (len(ids), " ".join(map(str, ids)))


def write(d, name, text):
    with open(os.path.join(d, name), "w") as f:
        f.write(text)


def edges(d, nx, ny, column, sea):
    write(d, sea, bid([(j - 1) * nx + column for j in range(1, ny + 1)]))
    write(d, "south.bid", bid(list(range(1, nx + 1))))
    write(d, "north.bid", bid([(ny - 1) * nx + i for i in range(1, nx + 1)]))


def coast(d, kind="strings"):
    nx, ny = 20, 8
    write(d, "coast.cart", cart(nx, ny, 50.0, lambda i: -1.0 + 6.0 * (i - 1) / (nx - 1)))
    edges(d, nx, ny, nx, "east.bid")
    write(d, "tide.xys", "XYS 1 50 tide\n" + "".join(
        f"{0.5 * n} {0.5 * math.sin(2 * math.pi * 0.5 * n / 12.42)}\n" for n in range(50)))
    cards = ("GRID_FILE coast.cart\nHYDRO_TIMESTEP 60.0 sec\nSIMULATION_DURATION 8.0 hrs\n"
             "RAMP_DURATION 0.05 days\nNUM_THREADS 1\nMANNINGS_N_CONSTANT 0.025\n"
             "WATER_BALANCE ON\n")
    if kind == "strings":
        cards += "CROSS-SHORE_CELLSTRING south.bid 1\n"
    write(d, "case.kvcards", cards + "BOUNDARY_BEGIN\n  CELLSTRING east.bid 1\n  WSE_BEGIN\n"
          "    WSE_CURVE tide.xys\n  WSE_END\nBOUNDARY_END\nEND_PARAMETERS\n")


def beach(d, kind="both", hours=1.0, dt=5.0, energy=1.0, ny=12):
    nx, dx = 36, 5.0
    depth = lambda i: 3.0 - (i - 0.5) * dx / 50.0
    write(d, "case.cart", cart(nx, ny, dx, depth))
    write(d, "dep.in", f"{nx} {ny} {dx}\n" + "".join(
        " ".join(f"{depth(i):.9g}" for i in range(1, nx + 1)) + "\n" for _ in range(ny)))
    write(d, "waves.sim", "KAV       0.0 0.0 0.0\n")
    write(d, "options.std", "1 0 1 1 0 0 0 0 0 0 1.0 0.0 0.5 0.3 0 0 0 0 0 0 0 0 1 0 0\n")
    fw = [0.3, 0.6, 1.0, 0.6, 0.3]
    dw = [max(0.0, math.cos(math.radians(5.0 * m - 90.0 - 25.0))) ** 10 for m in range(1, 36)]
    dw = [3.0 * x / sum(dw) for x in dw]
    spec = "5 35\n0.08 0.09 0.1 0.11 0.12\n"
    for r in range(12):
        spec += f"202401{r + 1:02d}00 0 0 0.1 0\n"
        spec += "".join(" ".join(f"{energy * f * x:.6g}" for x in dw) + "\n" for f in fw)
    write(d, "spec.in", spec)
    edges(d, nx, ny, 1, "west.bid")
    cards = (f"GRID_FILE case.cart\nWAVE_SIM_FILE {os.path.join(d, 'waves.sim')}\n"
             f"HYDRO_TIMESTEP {dt} sec\nSIMULATION_DURATION {hours} hrs\n"
             "RAMP_DURATION 0.01 days\nSTEERING_INTERVAL 0.25 hrs\nNUM_THREADS 1\n"
             "MANNINGS_N_CONSTANT 0.03\nWATER_BALANCE ON\n")
    if kind in ("both", "in"):
        cards += "CROSS-SHORE_CELLSTRING south.bid 1\n"
    if kind in ("both", "out"):
        cards += "CROSS-SHORE_CELLSTRING north.bid 1\n"
    write(d, "case.kvcards", cards + "BOUNDARY_BEGIN\n  CELLSTRING west.bid 1\n  WSE_BEGIN\n"
          "    WSE_CONSTANT 0.0\n  WSE_END\nBOUNDARY_END\nEND_PARAMETERS\n")


def example(d):
    src = os.path.join(HERE, "..", "examples", "cross_shore")
    for f in os.listdir(src):
        shutil.copy(os.path.join(src, f), d)
    os.replace(os.path.join(d, "cross_shore.kvcards"), os.path.join(d, "case.kvcards"))


def figures(screen, limit=20):
    last = []
    for line in screen.splitlines():
        if line.startswith("ntime="):
            last.append(0)
        m = re.match(r"^ +([0-9]+) +[-+0-9.E]+ +[-+0-9.E]+ +[-+0-9.E]+ *$", line)
        if m and last:
            last[-1] = int(m.group(1))
    cum = re.findall(r"Cumulative Water Percent Mass Error: +([-+0-9.E]+)", screen)
    cur = [abs(float(x)) for x in re.findall(r"Current Water Percent Mass Error: +([-+0-9.E]+)",
                                              screen)]
    return (f"steps {len(last)}, at the limit after the first {sum(n >= limit for n in last[1:])}, "
            f"halved {screen.count('Time Step Reduced')}, "
            f"mean iterations {sum(last) / max(1, len(last)):.2f}, "
            f"cumulative balance {cum[-1] if cum else '-'} %, "
            f"worst step {max(cur) if cur else float('nan'):.2e} %")


def main():
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    kav, work, case, args = os.path.abspath(sys.argv[1]), sys.argv[2], sys.argv[3], sys.argv[4:]
    d = os.path.abspath(os.path.join(work, "_".join([case] + args)))
    os.makedirs(d, exist_ok=True)
    if case == "coast":
        coast(d, *args[:1])
    elif case == "beach":
        beach(d, *args[:1], *[float(a) for a in args[1:4]], *[int(a) for a in args[4:5]])
    elif case == "example":
        example(d)
    else:
        sys.exit(__doc__)
    with open(os.path.join(d, "screen.txt"), "w") as out:
        subprocess.run([kav, os.path.join(d, "case.kvcards")], cwd=d, stdin=subprocess.DEVNULL,
                       stdout=out, stderr=subprocess.STDOUT, check=False)
    with open(os.path.join(d, "screen.txt")) as f:
        print(f"{case} {' '.join(args)}: {figures(f.read())}")


if __name__ == "__main__":
    main()
