#!/usr/bin/env python3
"""Writes examples/inlet/inlet.cart and inlet_sea.bid: a tidal inlet. A back bay with tidal
flats (west) behind a barrier of dry land, cut by a 600 m inlet, and the sea (east), whose east
edge is the open boundary. 30 by 16 cells of 150 m. Depths are positive down from the datum."""
import os

NX, NY, DX = 30, 16, 150.0
here = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "examples", "inlet")


def depth(i, j):
    if i <= 16:  # the bay: flats above the datum at its west end, 2.5 m deep by the barrier
        return -0.6 + 3.1 * (i - 1) / 15.0
    if i <= 19:  # the barrier, with the inlet through it
        return 4.0 if 7 <= j <= 10 else -3.0
    return 4.0 + 6.0 * (i - 20) / (NX - 20)  # the sea, deepening to 10 m


lines = [
    "GRID_TYPE RECTILINEAR",
    "GRID_ANGLE 0.0 deg",
    "GRID_ORIGIN_X 400000.0 m",
    "GRID_ORIGIN_Y 3300000.0 m",
    f"GRID_NUMBER_CELLS_X {NX}",
    f"GRID_NUMBER_CELLS_Y {NY}",
    "GRID_RESOLUTION_X_BEGIN", *[f"{DX}"] * NX, "GRID_RESOLUTION_X_END",
    "GRID_RESOLUTION_Y_BEGIN", *[f"{DX}"] * NY, "GRID_RESOLUTION_Y_END",
    "GRID_DEPTHS_BEGIN",
]
for j in range(1, NY + 1):
    for i in range(1, NX + 1):
        lines.append(f"{depth(i, j):.4f}")
lines.append("GRID_DEPTHS_END")
lines.append("GRID_ACTIVITY_BEGIN")
lines += ["1"] * (NX * NY)
lines.append("GRID_ACTIVITY_END")
with open(os.path.join(here, "inlet.cart"), "w") as f:
    f.write("\n".join(lines) + "\n")
# One string: the east column, cells numbered along the rows (i fastest).
cells = [(j - 1) * NX + NX for j in range(1, NY + 1)]
with open(os.path.join(here, "inlet_sea.bid"), "w") as f:
    f.write(f"1\n{len(cells)}\n" + " ".join(str(c) for c in cells) + "\n")
