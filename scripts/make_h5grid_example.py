#!/usr/bin/env python3
"""Writes examples/h5grid/h5grid_grid.h5: a Cartesian grid in a model data file, laid out as the
model data file library writes one.

A closed bay of 24 by 16 cells whose columns widen from 100 m in the middle to 210 m at the
sides and whose rows are 80 m (120 m at the north and south edges); the bed shoals from 12 m
in the west to 2 m in the east, with a shoal of land cells in the middle and land along part
of the north side.

Layout (every array one-dimensional, single precision reals, 32-bit integers):
  "File Type" ("Kora"), "File Version" (2.0)
  Grid/                 group typed "Generic": "CoordsI", "CoordsJ"
  Grid/PROPERTIES/      group typed "PROPERTIES": "CellTypes" (1 water, 0 land)
  Grid/Depth/           scalar dataset, one time step: "Times", "Values", "Mins", "Maxs"
  Grid/Coordinates/     group typed "Coordinates": unit and datum codes and the projection text
Cell arrays run row by row from the south, columns from the west.

Usage: make_h5grid_example.py [output file]
"""
import os
import sys

import h5py
import numpy as np

NX, NY = 24, 16
WKT = ('PROJCS["UTM_Zone_16_Northern_Hemisphere",GEOGCS["GCS_North_American_1983",'
       'DATUM["D_North_American_1983",SPHEROID["GRS_1980",6378137.0,298.257222101]],'
       'PRIMEM["Greenwich",0.0],UNIT["Degree",0.0174532925199433]],'
       'PROJECTION["Transverse_Mercator"],PARAMETER["False_Easting",500000.0],'
       'PARAMETER["False_Northing",0.0],PARAMETER["Central_Meridian",-87.0],'
       'PARAMETER["Scale_Factor",0.9996],PARAMETER["Latitude_Of_Origin",0.0],UNIT["Meter",1.0]]')


def text_type(text):
    """A fixed-length, NUL-terminated ASCII string type that holds the text and its NUL."""
    t = h5py.h5t.C_S1.copy()
    t.set_size(len(text) + 1)
    t.set_strpad(h5py.h5t.STR_NULLTERM)
    t.set_cset(h5py.h5t.CSET_ASCII)
    return t


def text_value(text):
    return np.array([text.encode("ascii")], dtype=f"S{len(text) + 1}")


def write_text_attribute(obj, name, text):
    space = h5py.h5s.create_simple((1,))
    attr = h5py.h5a.create(obj.id, name.encode("ascii"), text_type(text), space)
    attr.write(text_value(text))


def write_text_dataset(parent, name, text):
    space = h5py.h5s.create_simple((1,))
    dset = h5py.h5d.create(parent.id, name.encode("ascii"), text_type(text), space)
    dset.write(h5py.h5s.ALL, h5py.h5s.ALL, text_value(text))


def write_int_attribute(obj, name, value):
    obj.attrs.create(name, np.array([value], dtype="<i4"))


def typed_group(parent, name, kind):
    g = parent.create_group(name)
    write_text_attribute(g, "Grouptype", kind)
    return g


def write_dataset(parent, name, data, maxshape=None, chunks=None):
    """A numeric dataset made as HDF5's defaults make it (h5py's own high-level call would
    change the fill time of chunked datasets); contiguous unless chunks are given."""
    dcpl = h5py.h5p.create(h5py.h5p.DATASET_CREATE)
    if chunks:
        dcpl.set_chunk(chunks)
    space = h5py.h5s.create_simple(data.shape, maxshape or data.shape)
    dset = h5py.h5d.create(parent.id, name.encode("ascii"), h5py.h5t.py_create(data.dtype), space,
                           dcpl=dcpl)
    dset.write(h5py.h5s.ALL, h5py.h5s.ALL, np.ascontiguousarray(data))


def series(parent, name, value, dtype):
    """A one-dimensional member of a dataset group: one row, unlimited, chunks of 10."""
    write_dataset(parent, name, np.array([value], dtype=dtype), (h5py.h5s.UNLIMITED,), (10,))


def grid_arrays():
    widths = [100 + 10 * (abs(2 * i - NX - 1) // 2) for i in range(1, NX + 1)]
    heights = [120 if j in (1, NY) else 80 for j in range(1, NY + 1)]
    land = {(i, j) for i in range(10, 14) for j in range(7, 10)}
    land |= {(i, NY) for i in range(1, 7)}
    types, depths = [], []
    for j in range(1, NY + 1):
        for i in range(1, NX + 1):
            types.append(0 if (i, j) in land else 1)
            depths.append(12.0 - 10.0 * (i - 1) / (NX - 1))
    return (np.cumsum(widths), np.cumsum(heights), np.array(types), np.array(depths))


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    default = os.path.join(here, "..", "examples", "h5grid", "h5grid_grid.h5")
    out = sys.argv[1] if len(sys.argv) > 1 else default
    coords_i, coords_j, types, depths = grid_arrays()
    values = depths.astype("<f4")
    with h5py.File(out, "w") as f:
        write_text_dataset(f, "File Type", "Kora")
        write_dataset(f, "File Version", np.array([2.0], dtype="<f4"))
        grid = typed_group(f, "Grid", "Generic")
        write_dataset(grid, "CoordsI", coords_i.astype("<f4"))
        write_dataset(grid, "CoordsJ", coords_j.astype("<f4"))
        props = typed_group(grid, "PROPERTIES", "PROPERTIES")
        write_dataset(props, "CellTypes", types.astype("<i4"))

        depth = typed_group(grid, "Depth", "DATASET SCALAR")
        write_text_attribute(depth, "DatasetUnits", "m")
        write_text_attribute(depth, "TimeUnits", "Hours")
        write_int_attribute(depth, "DatasetCompression", -1)
        write_int_attribute(depth, "Data Type", 0)
        series(depth, "Times", 0.0, "<f8")
        write_dataset(depth, "Values", values.reshape(1, -1), (h5py.h5s.UNLIMITED, values.size),
                      (1, values.size))
        series(depth, "Mins", values.min(), "<f4")
        series(depth, "Maxs", values.max(), "<f4")

        coords = typed_group(grid, "Coordinates", "Coordinates")
        write_int_attribute(coords, "Version", 2)
        write_int_attribute(coords, "HorizontalUnits", 2)
        write_int_attribute(coords, "VerticalDatum", 0)
        write_int_attribute(coords, "VerticalUnits", 2)
        write_text_attribute(coords, "WKT", WKT)


if __name__ == "__main__":
    main()
