#!/usr/bin/env python3
"""Writes examples/basin/basin.cart: a closed rectangular basin, 30 by 20 cells of 100 m by 80 m,
with a bed that shoals from 10 m in the west to 2 m in the east and an island of land cells."""
import os

NX, NY = 30, 20
here = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "examples", "basin")
lines = [
    "GRID_TYPE RECTILINEAR",
    "GRID_ANGLE 0.0 deg",
    "GRID_ORIGIN_X 400000.0 m",
    "GRID_ORIGIN_Y 3300000.0 m",
    f"GRID_NUMBER_CELLS_X {NX}",
    f"GRID_NUMBER_CELLS_Y {NY}",
    "GRID_RESOLUTION_X_BEGIN",
    *["100.0"] * NX,
    "GRID_RESOLUTION_X_END",
    "GRID_RESOLUTION_Y_BEGIN",
    *["80.0"] * NY,
    "GRID_RESOLUTION_Y_END",
    "GRID_DEPTHS_BEGIN",
]
island = {(i, j) for i in range(13, 17) for j in range(8, 12)}
for j in range(1, NY + 1):
    for i in range(1, NX + 1):
        lines.append(f"{10.0 - 8.0 * (i - 1) / (NX - 1):.4f}")
lines.append("GRID_DEPTHS_END")
lines.append("GRID_ACTIVITY_BEGIN")
for j in range(1, NY + 1):
    for i in range(1, NX + 1):
        lines.append("0" if (i, j) in island else "1")
lines.append("GRID_ACTIVITY_END")
with open(os.path.join(here, "basin.cart"), "w") as f:
    f.write("\n".join(lines) + "\n")
