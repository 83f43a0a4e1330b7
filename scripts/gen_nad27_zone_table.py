#!/usr/bin/env python3
"""Generates the NAD27 state plane zone table and its reference points.

Outputs
  src/grid/projection/nad27_zone_table.cpp    the zones, in the cartographic package's terms
  tests/grid/projection/nad27_reference.h     points of every zone projected by PROJ

The zones are keyed by the program's state plane zone numbers: the codes of the zone name
table (spcs_zone_names.cpp) and the zone numbers of the SPCS 83 table (spcs_zone_table.cpp).
For each number the EPSG conversion "<State> CS27 <zone>" of PROJ's database is taken, whose
code is 10000 + the zone number except for the zones in REPLACED, and which must belong to a
projected CRS on NAD27 (EPSG:4267) that is not deprecated. A zone number without one (Hawaii,
Puerto Rico, the single zones that SPCS 83 made of Montana, Nebraska, South Carolina and
Kentucky) has no NAD27 zone and is left out.

What the package needs of a zone:
- its projection: transverse Mercator, Lambert conformal conic (two standard parallels) or
  Hotine oblique Mercator;
- angles as packed degrees-minutes-seconds (DDDMMMSSS.SSSS), exactly as the definitions give
  them in whole seconds or ten-thousandths of a second;
- false easting and northing in the zone's linear unit (US survey feet), as defined;
- the ellipsoid scaling factor of the Michigan zones, which are defined on Clarke 1866
  enlarged by 1.0000382.
The package's oblique Mercator measures from the projection centre, while the NAD27 Alaska
zone 1 is defined from the natural origin (variant A). The difference is one constant shift,
which is taken from PROJ (the centre projected by both variants) and added to the false
easting and northing of the row.

The reference points are each zone's origin (the centre for the oblique Mercator), 0.05
degree (a few km) to each side of it, and one point about 60 km away, projected by PROJ from
NAD27 geographic coordinates into the zone's CRS (no datum shift), in US survey feet.

Usage: scripts/gen_nad27_zone_table.py   (needs projinfo and cs2cs from proj-bin, proj-data)
"""

import glob
import json
import os
import re
import sqlite3
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, ".."))

# Zones whose conversion left the code pattern, or whose first CRS was deprecated.
REPLACED = {
    407: 10408,   # California VII (10407 deprecated)
    2111: 6965,   # Michigan North, Lambert on the enlarged ellipsoid
    2112: 6198,   # Michigan Central
    2113: 6199,   # Michigan South
    3104: 4454,   # New York Long Island
    3702: 4436,   # Pennsylvania South
    4100: 15302,  # Tennessee
}

METHODS = {
    9807: "kNad27Tm",    # Transverse Mercator
    9802: "kNad27Lcc",   # Lambert Conic Conformal (2SP)
    1051: "kNad27Lcc",   # Lambert Conic Conformal (2SP Michigan)
    9812: "kNad27Hom",   # Hotine Oblique Mercator (variant A)
}

US_FOOT = "US survey foot"


def zone_numbers():
    names = open(os.path.join(ROOT, "src/grid/projection/spcs_zone_names.cpp")).read()
    numbers = {int(c) for c in re.findall(r'\{"[^"]+", "(\d{4})"\}', names)}
    table = open(os.path.join(ROOT, "src/grid/projection/spcs_zone_table.cpp")).read()
    numbers |= {int(n) for n in re.findall(r"\{\"[^\"]+\", (\d+), '[TLO]'", table)}
    numbers.discard(0)
    return sorted(numbers)


def proj_db():
    out = subprocess.run(["projinfo", "--searchpaths"], check=True, capture_output=True,
                         text=True).stdout.split()
    for d in out:
        path = os.path.join(d, "proj.db")
        if os.path.exists(path):
            return sqlite3.connect(path)
    sys.exit("proj.db not found")


def nad27_crs(db, conversion):
    rows = db.execute(
        "select code, name from projected_crs where auth_name='EPSG' and conversion_auth_name="
        "'EPSG' and conversion_code=? and geodetic_crs_auth_name='EPSG' and "
        "geodetic_crs_code='4267' and deprecated=0", (str(conversion),)).fetchall()
    if len(rows) > 1:
        sys.exit(f"conversion {conversion}: several NAD27 CRSs {rows}")
    return rows[0] if rows else None


def conversion(code):
    out = subprocess.run(
        ["projinfo", "-k", "operation", "-o", "PROJJSON", "-q", f"EPSG:{code}"],
        check=True, capture_output=True, text=True).stdout
    conv = json.loads(out)
    params = {}
    for p in conv["parameters"]:
        unit = p.get("unit", "")
        if isinstance(unit, dict):
            unit = unit.get("name", "")
        params[p["id"]["code"]] = (p["value"], unit)
    return conv["name"], conv["method"]["id"]["code"], params


def packed(value):
    """Packed DMS literal of an angle in degrees, to the ten-thousandth of a second."""
    sign = "-" if value < 0 else ""
    t = round(abs(value) * 3600.0 * 1e4)
    if abs(abs(value) * 3600.0 * 1e4 - t) > 1e-3:
        sys.exit(f"angle {value} is not a whole ten-thousandth of a second")
    d, rest = divmod(t, 3600 * 10000)
    m, s = divmod(rest, 60 * 10000)
    if t == 0:
        return "0.0"
    whole = d * 1000000 + m * 1000 + s // 10000
    frac = f".{s % 10000:04d}".rstrip("0") if s % 10000 else ".0"
    return f"{sign}{whole}{frac}"


def degrees(value):
    return round(value * 3600.0 * 1e4) / (3600.0 * 1e4)


def feet(params, key):
    value, unit = params[key]
    if unit != US_FOOT:
        sys.exit(f"parameter {key} is in {unit}, expected {US_FOOT}")
    return float(value)


def run(cmd, text):
    return subprocess.run(cmd, input=text, check=True, capture_output=True, text=True).stdout


def cs2cs(crs, points):
    """NAD27 geographic (lon, lat) to the zone's CRS, easting and northing in its unit."""
    text = "".join(f"{lat!r} {lon!r}\n" for lon, lat in points)
    out = run(["cs2cs", "-f", "%.6f", "EPSG:4267", f"EPSG:{crs}"], text)
    res = []
    for line in out.strip().splitlines():
        x, y = line.split()[:2]
        res.append((float(x), float(y)))
    return res


def hom_shift(crs, lon, lat):
    """Variant A minus variant B at the centre, in US survey feet."""
    definition = run(["projinfo", "-o", "PROJ", "-q", f"EPSG:{crs}"], "").split()
    definition = [w for w in definition if w not in ("+type=crs",)]
    if "+no_uoff" not in definition:
        sys.exit(f"EPSG:{crs}: expected a variant A oblique Mercator")
    pt = f"{lon!r} {lat!r}\n"
    a = run(["proj", "-f", "%.9f"] + definition, pt).split()
    b = run(["proj", "-f", "%.9f"] + [w for w in definition if w != "+no_uoff"], pt).split()
    return float(a[0]) - float(b[0]), float(a[1]) - float(b[1])


def zone(db, number):
    code = REPLACED.get(number, 10000 + number)
    crs = nad27_crs(db, code)
    if crs is None:
        return None
    name, method, p = conversion(code)
    kind = METHODS.get(method)
    if kind is None:
        sys.exit(f"zone {number}: EPSG:{code} ({name}) has method {method}")
    row = {"number": number, "name": crs[1], "crs": crs[0], "conv": code, "kind": kind,
           "lat1": 0.0, "lat2": 0.0, "lon0": 0.0, "lat0": 0.0, "k0": 0.0, "azimuth": 0.0,
           "fe": 0.0, "fn": 0.0, "scale": 1.0}
    if kind == "kNad27Tm":
        row.update(lon0=p[8802][0], lat0=p[8801][0], k0=p[8805][0], fe=feet(p, 8806),
                   fn=feet(p, 8807))
    elif kind == "kNad27Lcc":
        row.update(lon0=p[8822][0], lat0=p[8821][0], lat1=p[8823][0], lat2=p[8824][0],
                   fe=feet(p, 8826), fn=feet(p, 8827))
        if method == 1051:
            row["scale"] = p[1038][0]
    else:
        if abs(p[8813][0] - p[8814][0]) > 1e-12:
            sys.exit(f"zone {number}: the skew and rectified grids differ")
        row.update(lon0=p[8812][0], lat0=p[8811][0], azimuth=p[8813][0], k0=p[8815][0],
                   fe=feet(p, 8806), fn=feet(p, 8807))
        dx, dy = hom_shift(crs[0], degrees(row["lon0"]), degrees(row["lat0"]))
        row["fe"] += dx
        row["fn"] += dy
    lon, lat = degrees(row["lon0"]), degrees(row["lat0"])
    d = 0.05
    row["points"] = [(lon, lat), (lon - d, lat), (lon + d, lat), (lon, lat - d), (lon, lat + d),
                     (lon + 0.7, lat + 0.3)]
    row["xy"] = cs2cs(crs[0], row["points"])
    return row


def cpp_row(r):
    fields = [str(r["number"]), r["kind"], packed(r["lat1"]), packed(r["lat2"]),
              packed(r["lon0"]), packed(r["lat0"]), repr(float(r["k0"])), packed(r["azimuth"]),
              repr(r["fe"]), repr(r["fn"]), "kUnitsFeet", repr(float(r["scale"]))]
    return (f"    // EPSG:{r['crs']} {r['name']} (conversion EPSG:{r['conv']})\n"
            f"    {{{', '.join(fields)}}},")


def write_table(rows, missing, path):
    body = "\n".join(cpp_row(r) for r in rows)
    text = f"""// Generated by scripts/gen_nad27_zone_table.py from PROJ's EPSG definitions of the NAD27
// state plane zones; edit the script, not this file.
// Zone numbers without a NAD27 zone: {", ".join(str(n) for n in missing)}.
#include "grid/projection/gctp_adapter.h"

namespace kav {{

namespace {{

// number, projection, standard parallels 1 and 2, central meridian, latitude of origin, scale
// factor, azimuth (angles packed DMS), false easting and northing, their unit (FEET: US survey
// feet), ellipsoid scaling factor (see Nad27Zone)
// clang-format off
constexpr Nad27Zone kZones[] = {{
{body}
}};
// clang-format on

}}  // namespace

std::span<const Nad27Zone> nad27_zone_table() {{
  return kZones;
}}

}}  // namespace kav
"""
    with open(path, "w") as f:
        f.write(text)


def write_reference(rows, path):
    lines = []
    for r in rows:
        for (lon, lat), (x, y) in zip(r["points"], r["xy"]):
            lines.append(f"    {{{r['number']}, {lon!r}, {lat!r}, {x!r}, {y!r}}},")
    text = f"""// Generated by scripts/gen_nad27_zone_table.py: points of every NAD27 state plane zone,
// projected by PROJ (cs2cs from EPSG:4267 into the zone's CRS, no datum shift); x and y in US
// survey feet. Edit the script, not this file.
#pragma once

namespace kav::testing {{

struct Nad27Reference {{
  int zone;
  double lon, lat;  // NAD27 degrees, east positive
  double x, y;      // easting, northing (US survey feet)
}};

// clang-format off
inline constexpr Nad27Reference kNad27Reference[] = {{
{chr(10).join(lines)}
}};
// clang-format on

}}  // namespace kav::testing
"""
    with open(path, "w") as f:
        f.write(text)


def main():
    db = proj_db()
    rows, missing = [], []
    for number in zone_numbers():
        r = zone(db, number)
        if r is None:
            missing.append(number)
        else:
            rows.append(r)
    write_table(rows, missing, os.path.join(ROOT, "src/grid/projection/nad27_zone_table.cpp"))
    write_reference(rows, os.path.join(ROOT, "tests/grid/projection/nad27_reference.h"))
    print(f"{len(rows)} NAD27 zones; without one: {missing}")


if __name__ == "__main__":
    main()
