#!/usr/bin/env python3
"""Generates src/grid/projection/spcs_zone_table.cpp, the SPCS 83 zone constants.

The zone rows (code, SPCS 83 zone number, projection type) are the program's own, in the order
the program keeps them. The defining constants of each selectable zone are taken from the public
zone definitions in PROJ's database: the EPSG conversion "SPCS83 <zone> (meters)", whose code
follows from the zone number SSZZ as 10000 + 100*SS + 30 + ZZ (0101 -> 10131, 5010 -> 15040),
except for the zones in REPLACED. The conversion's name and projection method are checked
against the row.

Angles that are whole minutes (or seconds) of arc are written as degree-minute-second
expressions, so that the table holds the defining values exactly and not their decimal
roundings. The scale factor is kept as its denominator s (k0 = 1 - 1/s), rounded to the whole
number that the definitions use; a zone on true scale (k0 = 1) has s = 1.

Usage: scripts/gen_spcs_zone_table.py [output.cpp]   (needs projinfo from proj-bin)
"""

import json
import math
import os
import subprocess
import sys

# code, zone number, type. Rows with number 0 are never selected; type N has no constants.
ROWS = """
AL E 101 T; AL W 102 T; AK 1 5001 O; AK 2 5002 T; AK 3 5003 T; AK 4 5004 T; AK 5 5005 T;
AK 6 5006 T; AK 7 5007 T; AK 8 5008 T; AK 9 5009 T; AK10 5010 L; AZ E 201 T; AZ C 202 T;
AZ W 203 T; AR N 301 L; AR S 302 L; CA 1 401 L; CA 2 402 L; CA 3 403 L; CA 4 404 L; CA 5 405 L;
CA 6 406 L; CO N 501 L; CO C 502 L; CO S 503 L; CT 600 L; DE 700 T; FL E 901 T; FL W 902 T;
FL N 903 L; GA E 1001 T; GA W 1002 T; HI 1 5101 T; HI 2 5102 T; HI 3 5103 T; HI 4 5104 T;
HI 5 5105 T; ID E 1101 T; ID C 1102 T; ID W 1103 T; IL E 1201 T; IL W 1202 T; IN E 1301 T;
IN W 1302 T; IA N 1401 L; IA S 1402 L; KS N 1501 L; KS S 1502 L; KY N 1601 L; KY S 1602 L;
LA N 1701 L; LA S 1702 L; LASH 1703 L; ME E 1801 T; ME W 1802 T; MD 1900 L; MA M 2001 L;
MA I 2002 L; MI N 0 N; MI C 0 N; MI S 0 N; MI N 2111 L; MI C 2112 L; MI S 2113 L; MN N 2201 L;
MN C 2202 L; MN S 2203 L; MS E 2301 T; MS W 2302 T; MO E 2401 T; MO C 2402 T; MO W 2403 T;
MT 2500 L; MT 0 N; MT 0 N; NE 2600 L; NE 0 N; NV E 2701 T; NV C 2702 T; NV W 2703 T; NH 2800 T;
NJ 2900 T; NM E 3001 T; NM C 3002 T; NM W 3003 T; NY E 3101 T; NY C 3102 T; NY W 3103 T;
NY L 3104 L; NC 3200 L; ND N 3301 L; ND S 3302 L; OH N 3401 L; OH S 3402 L; OK N 3501 L;
OK S 3502 L; OR N 3601 L; OR S 3602 L; PA N 3701 L; PA S 3702 L; RI 3800 T; SC 3900 L;
SD N 4001 L; SD S 4002 L; TN 4100 L; TX N 4201 L; TXNC 4202 L; TX C 4203 L; TXSC 4204 L;
TX S 4205 L; UT N 4301 L; UT C 4302 L; UT S 4303 L; VT 4400 T; VA N 4501 L; VA S 4502 L;
WA N 4601 L; WA S 4602 L; WV N 4701 L; WV S 4702 L; WI N 4801 L; WI C 4802 L; WI S 4803 L;
WY E 4901 T; WYEC 4902 T; WYWC 4903 T; WY W 4904 T; PRVI 5200 L; VIZ1 0 N; VISX 0 N;
AS 5300 N; GU 0 T; KY1Z 1600 L; GU 0 T
"""

# The two Guam rows are kept with the program's own values; they are never selected.
GUAM = [
    (213.0, 500000.0, 0.0, 2500.0, 0.0, 0.0),
    (215.25, 200000.0, 13.5, 1.0, 100000.0, 0.0),
]

METHOD_TYPE = {
    9807: "T",  # Transverse Mercator
    9802: "L",  # Lambert Conic Conformal (2SP)
    9812: "O",  # Hotine Oblique Mercator (variant A)
}


def parse_rows():
    rows = []
    for item in ROWS.replace("\n", " ").split(";"):
        item = item.strip()
        if not item:
            continue
        head, number, kind = item.rsplit(" ", 2)
        rows.append((head.strip(), int(number), kind))
    return rows


# Zones whose conversion left the code pattern: EPSG deprecated 11631 (Kentucky North, with both
# standard parallels at 37 58') in favour of 15303.
REPLACED = {1601: 15303}


def conversion(number):
    code = REPLACED.get(number, 10000 + 100 * (number // 100) + 30 + number % 100)
    out = subprocess.run(
        ["projinfo", "-k", "operation", "-o", "PROJJSON", "-q", f"EPSG:{code}"],
        check=True, capture_output=True, text=True).stdout
    conv = json.loads(out)
    if not (conv["name"].startswith("SPCS83 ") and conv["name"].endswith("(meters)")):
        sys.exit(f"zone {number}: EPSG:{code} is '{conv['name']}', not an SPCS83 zone in metres")
    params = {}
    for p in conv["parameters"]:
        unit = p.get("unit", "")
        if isinstance(unit, dict):
            unit = unit.get("name", "")
        params[p["id"]["code"]] = (p["value"], unit)
    return code, conv["name"], conv["method"]["id"]["code"], params


def angle(value):
    """A C++ expression for an angle in degrees: exact minutes or seconds where it has them."""
    sign = "-" if value < 0 else ""
    v = abs(value)
    minutes = v * 60.0
    if abs(minutes - round(minutes)) < 1e-6:
        m = int(round(minutes))
        d, m = divmod(m, 60)
        return f"{sign}dms({d}, {m})" if m else f"{sign}{d}.0"
    tenths = v * 3600.0 * 1e4
    if abs(tenths - round(tenths)) < 1e-3:
        t = int(round(tenths))
        d, rest = divmod(t, 3600 * 10000)
        m, s = divmod(rest, 60 * 10000)
        return f"{sign}dms({d}, {m}, {s / 1e4!r})"
    return f"{value!r}"


def number(value):
    return f"{float(value)!r}"


def scale_denominator(k):
    if k == 1.0:
        return 1
    s = 1.0 / (1.0 - k)
    r = round(s)
    if abs(s - r) > 1e-4 * r:
        sys.exit(f"scale factor {k} has no whole denominator")
    return int(r)


def metres(params, key):
    value, unit = params[key]
    if unit != "metre":
        sys.exit(f"parameter {key} is in {unit}, expected metre")
    return number(value)


def constants(code, number_, kind):
    epsg, name, method, p = conversion(number_)
    if METHOD_TYPE.get(method) != kind:
        sys.exit(f"{code} {number_}: EPSG:{epsg} ({name}) has method {method}, expected {kind}")
    comment = f"EPSG:{epsg} {name}"
    if kind == "T":
        c = [angle(-p[8802][0]), metres(p, 8806), angle(p[8801][0]),
             str(float(scale_denominator(p[8805][0]))), metres(p, 8807), "0.0"]
    elif kind == "L":
        lat1, lat2 = sorted((p[8823][0], p[8824][0]))
        c = [angle(-p[8822][0]), metres(p, 8826), metres(p, 8827), angle(lat1), angle(lat2),
             angle(p[8821][0])]
    else:  # oblique Mercator: azimuth of the central line in radians, measured from north
        az = p[8813][0]
        if az > 180.0:
            az -= 360.0
        c = [angle(-p[8812][0]), metres(p, 8806), metres(p, 8807),
             f"{angle(az)} * kDegToRad", angle(p[8811][0]),
             str(float(scale_denominator(p[8815][0])))]
    return c, comment


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    target = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        here, "..", "src", "grid", "projection", "spcs_zone_table.cpp")
    rows = parse_rows()
    lines = []
    guam = iter(GUAM)
    for code, num, kind in rows:
        if num != 0 and kind != "N":
            c, comment = constants(code, num, kind)
            lines.append(f"    // {comment}")
        elif code == "GU":
            c = [number(v) for v in next(guam)]
        else:
            c = ["0.0"] * 6
        lines.append(f'    {{"{code}", {num}, \'{kind}\', {", ".join(c)}}},')

    text = f"""// Generated by scripts/gen_spcs_zone_table.py from the public SPCS 83 zone definitions;
// edit the script, not this file.
#include "grid/projection/projection.h"

namespace kav {{

namespace {{

constexpr double kDegToRad = 3.141592653589793 / 180.0;
constexpr double dms(double d, double m, double s = 0.0) {{
  return d + m / 60.0 + s / 3600.0;
}}

// code, zone number, type, c1 ... c6 (see SpcsZone)
// clang-format off
constexpr SpcsZone kZones[] = {{
{chr(10).join(lines)}
}};
// clang-format on

}}  // namespace

std::span<const SpcsZone> spcs_zone_table() {{
  return kZones;
}}

}}  // namespace kav
"""
    with open(target, "w") as f:
        f.write(text)
    print(f"{len(rows)} rows written to {os.path.normpath(target)}")


if __name__ == "__main__":
    main()
