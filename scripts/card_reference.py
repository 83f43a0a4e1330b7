#!/usr/bin/env python3
"""The cards of the flow control file, read from the card readers of the sources.

Every component reads its cards in one or a few files (the READERS below), by name: a card is
taken where its name stands in `c.is("NAME")`, in a list given to `is_any(c, {...})` (or
`any_of`), or in a table whose rows are compared with the card's name. Names on one call or one
table row, or on rows that set the same field, are synonyms of one card.

Outputs
  src/core/card_names.cpp   every card name, for the nearest-name suggestion of unknown cards
  docs/cards.md             the card reference, grouped by component

Usage
  scripts/card_reference.py            writes both
  scripts/card_reference.py --check    exits 1 (naming the file) when either differs from the
                                       sources; the test card_reference runs this
"""

import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# The card readers, in the order the card pass offers a card to the components, with the title
# of their section in the reference.
READERS = [
    ("Control file", ["src/run/flow_init.cpp", "src/steering/steering_cards.cpp"]),
    ("Grid and projection", ["src/grid/grid_cards.cpp", "src/grid/projection/proj_record.cpp"]),
    ("Hydrodynamics, time and solvers", ["src/flow/hydro_cards.cpp",
                                         "src/solvers/solver_settings.cpp"]),
    ("Boundaries", ["src/boundary/boundary_cards.cpp", "src/boundary/boundary_blocks.cpp"]),
    ("Structures", ["src/structures/struct_cards.cpp"]),
    ("Friction", ["src/flow/friction_cards.cpp"]),
    ("Hot start and initial condition", ["src/output/hotstart_cards.cpp"]),
    ("Sediment", ["src/sediment/sediment_cards.cpp", "src/sediment/sediment_adapt_cards.cpp",
                  "src/sediment/sediment_classes.cpp", "src/sediment/sediment_bed.cpp"]),
    ("Salinity", ["src/salinity/salinity_cards.cpp"]),
    ("Weather", ["src/met/met_cards.cpp"]),
    ("Waves", ["src/waves/wave_cards.cpp", "src/waves/quasi3d.cpp"]),
    ("Output", ["src/output/output_cards.cpp"]),
    ("Debugging", ["src/core/debug.cpp"]),
    ("Spatial derivatives", ["src/operators/der_settings.cpp"]),
    ("Statistics", ["src/output/stat_cards.cpp"]),
]

NAME = r'"([A-Z0-9][A-Z0-9_\-]*)"'


def strip_comments(text):
    """The text with // comments blanked, string literals kept."""
    out = []
    i, n = 0, len(text)
    while i < n:
        ch = text[i]
        if ch == '"':
            j = i + 1
            while j < n and text[j] != '"':
                j += 2 if text[j] == '\\' else 1
            out.append(text[i:j + 1])
            i = j + 1
        elif ch == "'" :
            j = i + 1
            while j < n and text[j] != "'":
                j += 2 if text[j] == '\\' else 1
            out.append(text[i:j + 1])
            i = j + 1
        elif text.startswith("//", i):
            j = text.find("\n", i)
            i = n if j < 0 else j
        else:
            out.append(ch)
            i += 1
    return "".join(out)


def closing(text, start, open_ch="{", close_ch="}"):
    """The index just past the bracket closing the one at `start`."""
    depth = 0
    i = start
    while i < len(text):
        ch = text[i]
        if ch == '"':
            i = text.find('"', i + 1)
        elif ch == open_ch:
            depth += 1
        elif ch == close_ch:
            depth -= 1
            if depth == 0:
                return i + 1
        i += 1
    return len(text)


def tables(text):
    """Array tables `NAME[] = { ... };` of the file: name -> (start, end, rows)."""
    found = {}
    for m in re.finditer(r"(\w+)\s*\[\s*\w*\s*\]\s*=\s*\{", text):
        start = m.end() - 1
        end = closing(text, start)
        body = text[start + 1:end - 1]
        rows = []
        i = 0
        while i < len(body):
            if body[i] == "{":
                j = closing(body, i)
                rows.append(body[i:j])
                i = j
            elif body[i] == '"':
                j = body.find('"', i + 1)
                rows.append(body[i:j + 1])  # a plain list of names
                i = j + 1
            else:
                i += 1
        found[m.group(1)] = (m.start(), end, rows)
    return found


def table_window(text, t):
    """The code that reads the cards of table t: the loop over it, or the branch that finds a
    card in it."""
    m = re.search(r"for \(const [\w:&\s]+?&?\s*\w+ : " + t + r"\)|find_card\(" + t +
                  r",\s*c\.name\)|(is_any|any_of)\(c,\s*" + t, text)
    return text[m.end():m.end() + 300] if m else ""


def card_tables(text, tabs):
    """The tables whose rows are compared with the card's name."""
    used = set()
    for t in tabs:
        if re.search(r"(is_any|any_of|in_list)\(c,\s*" + t + r"\b", text) or \
           re.search(r"find_card\(" + t + r",\s*c\.name\)", text):
            used.add(t)
            continue
        for m in re.finditer(r"for \(const [\w:&\s]+?&?\s*(\w+) : " + t + r"\)", text):
            v = m.group(1)
            window = text[m.end():m.end() + 300]
            if re.search(r"c\.is\(" + v + r"\.|" + v + r"\.\w+\s*[!=]=\s*c\.name|c\.name\s*[!=]=\s*" +
                         v + r"\.|(is_any|any_of)\(c,\s*" + v + r"\.", window):
                used.add(t)
        if re.search(r"(is_any|any_of)\(c,\s*" + t + r"\[", text):
            used.add(t)
    return used


READS = [
    # (pattern in the branch that reads the card, what the value is)
    (r"card_read_onoff\(", "ON or OFF"),
    (r"card_read_date\(", "date and time YYYY-MM-DD hh:mm:ss"),
    (r"card_read_bid\(", "boundary ID file and boundary name or ID"),
    (r"card_read_dataset\(", "file, and the dataset's path in a model data file"),
    (r"card_read_int\(|int_at\(|plain_int\(|int_value\(", "integer"),
    (r"card_read_real\(|real_at\(|plain_real\(|checked_real\(|real_value\(", "number"),
    (r"card_read_text\(|plain_word\(|raw_item\(", "word"),
]


def value_of(names, window):
    """What the card's value is, and its unit word when it takes one: (value, unit)."""
    if names[0].endswith("_BEGIN"):
        return "block of cards, up to its END card", ""
    if names[0].endswith("_END") or names[0] == "END":
        return "ends its block", ""
    m = re.search(r'card_read_real_units\(d, c, "([^"]*)", "([^"]*)"', window)
    if m:
        return "number and optional unit word", m.group(1)
    for pattern, what in READS:
        if re.search(pattern, window):
            return what, ""
    return "", ""


def groups_of(path):
    """The synonym groups of one reader, in the order they stand: (position, [names])."""
    text = strip_comments(open(os.path.join(ROOT, path), encoding="utf-8").read())
    tabs = tables(text)
    out = []
    for t in sorted(card_tables(text, tabs), key=lambda t: tabs[t][0]):
        start, _, rows = tabs[t]
        by_key = {}
        for r in rows:
            names = re.findall(NAME, r)
            if not names:
                continue
            key = re.sub(r'"[^"]*"', "", r)
            key = re.sub(r"\s+", "", key)
            # Rows that set one field are synonyms; rows of names alone are one card each.
            if key.strip("{},") == "":
                key = r
            if key in by_key:
                by_key[key].extend(names)
            else:
                by_key[key] = list(names)
                out.append((start + len(out) * 1e-3, by_key[key], table_window(text, t)))
    # Calls: c.is chains joined by ||, and the lists of is_any and any_of.
    taken = []
    for m in re.finditer(r"c\.is\(" + NAME + r"\)(\s*\|\|\s*c\.is\(" + NAME + r"\))*", text):
        names = re.findall(r"c\.is\(" + NAME + r"\)", m.group(0))
        out.append((m.start(), names, text[m.end():m.end() + 700]))
    for m in re.finditer(r"(is_any|any_of)\(c,\s*\{", text):
        end = closing(text, m.end() - 1)
        names = re.findall(NAME, text[m.end():end])
        if names:
            out.append((m.start(), names, text[end:end + 700]))
    for m in re.finditer(r"c\.name\.(rfind|starts_with)\(" + NAME, text):
        out.append((m.start(), [m.group(2)], text[m.end():m.end() + 700]))
    out.sort(key=lambda g: g[0])
    # A branch ends where the next card's test begins.
    cut = []
    for k, (pos, names, window) in enumerate(out):
        nxt = re.search(r"c\.is\(|is_any\(c|any_of\(c|\} else", window)
        cut.append((names, window[:nxt.start()] if nxt else window))
    return cut


def collect():
    """[(component, [(names of one card, value, unit)...])], each name once, in its first
    reader."""
    seen = set()
    result = []
    for title, files in READERS:
        cards = []
        for f in files:
            for g, window in groups_of(f):
                names = [n for n in dict.fromkeys(g) if n not in seen]
                if not names:
                    continue
                seen.update(names)
                value, unit = value_of(names, window)
                cards.append((names, value, unit))
        result.append((title, cards))
    return result


def unit_words():
    """The unit words of src/core/units.cpp by kind: [(kind, [[forms of one unit]...])]."""
    text = open(os.path.join(ROOT, "src/core/units.cpp"), encoding="utf-8").read()
    body = text[text.find("vocabulary()"):text.find("#undef DEG1")]
    kinds = []
    for m in re.finditer(r"// (\d+) (\w+)[^\n]*\n(.*?)(?=\n\s*// \d+ |\n\s*\}\};)", body, re.S):
        units = []
        for u in re.finditer(r"\{\{([^}]*)\}", m.group(3)):
            # Forms after the degree-sign macros repeat the plain ones ("c" for DEG1 "c").
            forms = list(dict.fromkeys(
                f for f in re.findall(r'"([^"]*)"', u.group(1)) if f and ord(f[0]) < 128))
            if forms:
                units.append(forms)
        kinds.append((m.group(2), units))
    return kinds


def cards_md(components):
    out = [
        "# The cards of the control file",
        "",
        "Generated by `scripts/card_reference.py` from the card readers of the program; the test",
        "`card_reference` fails when this file and the readers differ. Do not edit it by hand.",
        "",
        "A card is one line: its name, then its values. Names are matched whole, in upper case.",
        "A card that no component takes is reported as ` NAME not found`, and listed again, with",
        "its line and the nearest known card, in a WARNING after the card pass and at the end of",
        "the run. A number with a unit word (`HYDRO_TIMESTEP 600.0 sec`) may be given in any unit",
        "of the same kind (see *Unit words* below); without a word it is read in the unit shown.",
        "Cards inside a block (between its `_BEGIN` and `_END` cards) are listed after the card",
        "that begins it only where the block's reader is in the same file; a name already listed",
        "is not repeated. The defaults of the settings are in the components' `*_default`",
        "routines and are printed in the run summary of every run.",
        "",
    ]
    for title, cards in components:
        if not cards:
            continue
        out += ["## " + title, "", "| Card | Synonyms | Value | Unit when none is given |",
                "|------|----------|-------|------|"]
        for names, value, unit in cards:
            out.append("| %s | %s | %s | %s |" % (names[0], ", ".join(names[1:]),
                                                  value or "as its reader takes it", unit))
        out.append("")
    out += ["## Unit words", "", "| Kind | Words (each cell one unit) |", "|------|------|"]
    for kind, units in unit_words():
        out.append("| %s | %s |" % (kind, "; ".join(", ".join(u) for u in units).replace("|", "\\|")))
    out.append("")
    return "\n".join(out)


def names_cpp(components):
    names = sorted({n for _, cards in components for g, _, _ in cards for n in g})
    lines = [
        "// Generated by scripts/card_reference.py from the card readers: do not edit.",
        "// Every card name the program takes, for the nearest-name suggestion of unknown cards.",
        '#include "core/card.h"',
        "",
        "namespace kav {",
        "",
        "const std::vector<std::string_view>& card_known_names() {",
        "  static const std::vector<std::string_view> names = {",
    ]
    lines += ['      "' + n + '",' for n in names]
    lines += ["  };", "  return names;", "}", "", "}  // namespace kav", ""]
    return "\n".join(lines)


def outputs(components):
    return {"src/core/card_names.cpp": names_cpp(components),
            "docs/cards.md": cards_md(components)}


def main(argv):
    components = collect()
    check = "--check" in argv
    status = 0
    for rel, text in outputs(components).items():
        path = os.path.join(ROOT, rel)
        if check:
            old = open(path, encoding="utf-8").read() if os.path.exists(path) else ""
            if old != text:
                print(rel + " differs from the card readers: run scripts/card_reference.py")
                status = 1
        else:
            with open(path, "w", encoding="utf-8") as f:
                f.write(text)
    if "--list" in argv:
        for title, cards in components:
            print("##", title)
            for g, value, unit in cards:
                print("  " + " ".join(g) + "  [" + value + "] " + unit)
    return status


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
