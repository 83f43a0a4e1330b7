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

# Block readers that nothing in the card pass calls: their cards are none of the control file's.
UNCALLED = ["sal_block_read", "solver_block_cards"]


DEFAULT_NOTE = re.compile(r"//\s*Card default:\s*")


def strip_comments(text):
    """The text with // comments blanked, string literals kept, and the notes "// Card default:"
    (the default of the card whose branch holds the note) kept."""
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
            j = n if j < 0 else j
            if DEFAULT_NOTE.match(text, i):
                # kept: a branch's note of its card's default, with the lines that go on with it
                more = re.compile(r"\n\s*//\s{3,}\S[^\n]*")
                while more.match(text, j):
                    j = more.match(text, j).end()
                out.append(text[i:j])
            i = j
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
        if ch in "\"'":
            # a string or character literal: brackets in it do not count
            j = i + 1
            while j < len(text) and text[j] != ch:
                j += 2 if text[j] == "\\" else 1
            i = j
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
    for m in re.finditer(r"(?:(\w+)\s*\[\s*\w*\s*\]|(?:std::array<[^;={]*>|\bconst Names)\s+(\w+))"
                         r"\s*=\s*\{", text):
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
        kind = re.findall(r"(\w+)\s*$", text[max(0, m.start() - 80):m.start()])
        found[m.group(1) or m.group(2)] = (m.start(), end, rows, kind[0] if kind else "")
    return found


def members(text, kind):
    """The members of struct `kind` defined in the file, in order."""
    m = re.search(r"\bstruct " + kind + r"\s*\{", text) if kind else None
    if not m:
        return []
    body = text[m.end():closing(text, m.end() - 1) - 1]
    return re.findall(r"(\w+)\s*(?:=[^;]*)?;", body)


def member_window(text, member):
    """The branch that compares the card's name with a table member: the code after it."""
    m = re.search(r"(?:is_any\(c,|c\.is\()\s*[\w\[\]\- ]*\.\s*" + member + r"\b\)", text)
    return text[m.end():m.end() + 300] if m else None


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
        # const Row& k = table[i]; ... c.is(k.name)
        for m in re.finditer(r"&\s*(\w+)\s*=\s*" + t + r"\[", text):
            window = text[m.end():m.end() + 300]
            if re.search(r"c\.is\(" + m.group(1) + r"\.|(is_any|any_of)\(c,\s*" + m.group(1) + r"\.",
                         window):
                used.add(t)
    return used


READS = [
    # (pattern in the branch that reads the card, what the value is)
    (r"card_read_onoff\(|read_onoff\(|on_off\(|card_onoff_word\(", "ON or OFF"),
    (r"card_read_date\(", "date and time YYYY-MM-DD hh:mm:ss"),
    (r"card_read_bid\(", "boundary ID file and boundary name or ID"),
    (r"card_read_dataset\(", "file, and the dataset's path in a model data file"),
    (r"card_read_int\(|int_at\(|plain_int\(|int_value\(|checked_int\(|parse_int\(|"
     r"\b[xv]\.(?:integer|cell)\(", "integer"),
    (r"card_read_real\(|real_at\(|place_at\(|plain_real\(|checked_real\(|real_value\(|parse_real\(|"
     r"\b[xv]\.real(?:_in)?\(", "number"),
    (r"card_read_text\(|plain_word\(|raw_item\(|text_at\(|word_at\(|c\.value\(1\)", "word"),
    (r"plain_list\(|real_list\(|values_continued\(", "list of numbers"),
    (r"read_ref\(", "file, and the dataset's path in a model data file"),
    (r"\b[xv]\.word\(", "word"),
    (r"card_onoff_word\(", "ON or OFF"),
    (r"read_pairs\(", "two numbers (bay side, then sea side)"),
]


def functions(text):
    """The functions defined in a reader file: name -> body."""
    found = {}
    for m in re.finditer(r"^[\w:<>&*, ]*?\b(\w+)\(", text, re.M):
        if m.group(1) in ("if", "for", "while", "switch", "return"):
            continue
        close = closing(text, m.end() - 1, "(", ")")
        after = re.match(r"\s*(const\s*)?\{", text[close:close + 40])
        if not after:
            continue
        start = close + after.end() - 1
        found.setdefault(m.group(1), text[start + 1:closing(text, start) - 1])
    return found


def value_in(window, funcs, memo=None):
    """What a branch reads: the first read form in it, else in the first local helper it calls
    that reads one: (value, unit word, stored unit)."""
    m = re.search(r'card_read_real_units\(d, c, "([^"]*)", "([^"]*)"', window)
    if m:
        return "number and optional unit word", m.group(1), m.group(2)
    hits = []
    for pattern, what in READS:
        mm = re.search(pattern, window)
        if mm:
            hits.append((mm.start(), what))
    if hits:
        at, what = min(hits)
        if re.search(r"\bfor \(", window[:at]):
            what = "one or more values, each " + ("an " if what == "integer" else "a ") + what
        return what, "", ""
    memo = {} if memo is None else memo
    for m in re.finditer(r"\b(\w+)\(", window):
        f = m.group(1)
        if f not in funcs or f in ("is_any", "any_of", "in_list"):
            continue
        if f not in memo:
            memo[f] = ("", "", "")  # a helper that calls itself reads nothing more
            reads = sum(len(re.findall(pattern, funcs[f])) for pattern, _ in READS)
            reads += len(re.findall(r"card_read_real_units\(", funcs[f]))
            # Only a helper that reads one value tells the card's value; one that reads
            # several (a block, a list) is left to the card's own description.
            if reads == 1:
                memo[f] = value_in(funcs[f], funcs, memo)
        if memo[f][0]:
            return memo[f]
    return "", "", ""


def value_of(names, window, funcs):
    """What the card's value is, its unit word when it takes one, and the unit it is kept in:
    (value, unit, stored unit)."""
    if names[0].endswith("_BEGIN"):
        return "block of cards, up to its END card", "", ""
    if names[0].endswith("_END") or names[0] == "END":
        return "ends its block", "", ""
    if names[0] == "END_PARAMETERS":
        return "no value: ends the cards; the lines after it are not read", "", ""
    return value_in(window, funcs)


def groups_of(path):
    """The synonym groups of one reader, in the order they stand, each with the code that reads
    it: [([names], code)], and the reader's functions."""
    text = strip_comments(open(os.path.join(ROOT, path), encoding="utf-8").read())
    tabs = tables(text)
    out = []
    for t in sorted(card_tables(text, tabs), key=lambda t: tabs[t][0]):
        start, _, rows, kind = tabs[t]
        fields_of_row = members(text, kind)
        by_key = {}
        parts = []
        for r in rows:
            # A row of lists ({{"A_LIST"}, {"A_FILE", "A_SOL_FILE"}, "A_END"}) holds several
            # cards: each inner list is one card with its synonyms, each plain name one card.
            # The member each element fills tells whether the readers compare it with the
            # card's name (a label such as a save-point group's "HYDRO" is no card) and which
            # branch reads the card.
            inner = r[1:-1] if r.startswith("{") else ""
            if "{" in inner:
                elements = []
                i = 0
                while i < len(inner):
                    if inner[i] == "{":
                        j = closing(inner, i)
                        elements.append(inner[i:j])
                        i = j
                    elif inner[i] == '"':
                        j = inner.find('"', i + 1)
                        elements.append("{" + inner[i:j + 1] + "}")
                        i = j + 1
                    elif inner[i] == "," or inner[i].isspace():
                        i += 1
                    else:
                        j = i
                        while j < len(inner) and inner[j] != ",":
                            j += 1
                        elements.append(inner[i:j])
                        i = j
                for k, e in enumerate(elements):
                    window = None
                    if k < len(fields_of_row):
                        window = member_window(text, fields_of_row[k])
                        if window is None:
                            continue  # a member no reader compares with a card's name
                    parts.append((e, window, r))
            else:
                parts.append((r, None, r))
        for r, own_window, whole in parts:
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
                out.append((start + len(out) * 1e-3, by_key[key],
                            own_window if own_window is not None else table_window(text, t),
                            whole))
    # Calls: c.is chains joined by ||, the lists of is_any and any_of, and the named lists of
    # synonyms that one_of compares with the card's name (`one_of(c, kRoller)`).
    for m in re.finditer(r"one_of\(c,\s*(\w+)\)", text):
        if m.group(1) in tabs:
            names = [n for r in tabs[m.group(1)][2] for n in re.findall(NAME, r)]
            window = text[m.end():m.end() + 700]
            # A branch that tells the names apart (`if (c.is("WAVE_HEIGHT_DATASET"))`) takes
            # several cards, one for each name; otherwise the names are synonyms of one card.
            if any('c.is("%s")' % n in text for n in names):
                for n in names:
                    out.append((m.start(), [n], window, ""))
            elif names:
                out.append((m.start(), names, window, ""))
    for m in re.finditer(r"c\.is\(" + NAME + r"\)(\s*\|\|\s*c\.is\(" + NAME + r"\))*", text):
        names = re.findall(r"c\.is\(" + NAME + r"\)", m.group(0))
        out.append((m.start(), names, text[m.end():m.end() + 700], ""))
    for m in re.finditer(r"(is_any|any_of)\(c,\s*\{", text):
        end = closing(text, m.end() - 1)
        names = re.findall(NAME, text[m.end():end])
        if names:
            out.append((m.start(), names, text[end:end + 700], ""))
    for m in re.finditer(r"c\.name\.(rfind|starts_with)\(" + NAME, text):
        out.append((m.start(), [m.group(2)], text[m.end():m.end() + 700], ""))
    # Readers that no card pass calls (built for callers of their own) take no card of the file.
    spans = []
    for f in UNCALLED:
        for m in re.finditer(r"\b" + f + r"\([^;{]*?\)\s*\{", text):
            spans.append((m.start(), closing(text, m.end() - 1)))
    out = [g for g in out if not any(a <= g[0] < b for a, b in spans)]
    out.sort(key=lambda g: g[0])
    # The parameters of the function each branch stands in (`HydroSettings& s`): which struct
    # a member read into `s.grav` belongs to.
    heads = [(m.start(), dict((v, t) for t, v in
                              re.findall(r"(\w+)\s*&\s*(\w+)\s*(?:,|$)", m.group(1))))
             for m in re.finditer(r"^[\w:<>&*, ]*?\b\w+\(([^)]*)\)\s*(?:const\s*)?\{", text, re.M)]
    # A branch ends where the next card's test begins.
    cut = []
    for k, (pos, names, window, row) in enumerate(out):
        nxt = re.search(r"c\.is\(|is_any\(c|any_of\(c|one_of\(c|\} else", window)
        params = next((h for at, h in reversed(heads) if at < pos), {})
        cut.append((names, window[:nxt.start()] if nxt else window, row, params))
    return cut, functions(text)


UNIT_WORD = re.compile(r"^(m|mm|cm|km|s|sec|seconds|h|hr|hrs|hours|days|deg|degrees|rad|C|ppt|Pa|"
                       r"mb|kg/m\^?3|kg/m3|m/s|m/s2|m2/s|m\^2/s|m/hr|m/h|1/s|N/m\^?2|N/m2|"
                       r"kg/m/s|m\^3/s|m3/s|m\^2/s\^2)\b[,;.]?$")


def struct_fields():
    """The members of the program's structs (in headers, and in sources for a reader's own)
    with their initialisers: field -> [(struct, type, initialiser or None, comment)]."""
    fields = {}
    for folder, _, files in os.walk(os.path.join(ROOT, "src")):
        for f in files:
            if not f.endswith((".h", ".cpp")):
                continue
            text = open(os.path.join(folder, f), encoding="utf-8").read()
            for m in re.finditer(r"\bstruct (\w+)\s*(?::[^{;]*)?\{", text):
                end = closing(text, m.end() - 1)
                body = text[m.end():end - 1]
                for line in body.split("\n"):
                    d = re.match(r"\s*((?:const\s+)?(?:std::)?[\w:<>, ]+?)\s+(\w+)\s*(?:=\s*([^;]+?)|"
                                 r"\{([^}]*)\})?\s*;\s*(?://\s*(.*))?$", line)
                    if not d or "(" in d.group(1) or d.group(1).strip() in ("return", "using"):
                        continue
                    init = d.group(3) if d.group(3) is not None else d.group(4)
                    if init is not None:
                        # int a = 0, b = 0;: the first member's own initialiser
                        init = re.sub(r",\s*\w+\s*=.*$", "", init)
                    # A source's own struct is named only where the reader's function names it.
                    struct = m.group(1) if f.endswith(".h") else m.group(1) + "@"
                    fields.setdefault(d.group(2), []).append(
                        (struct, d.group(1).strip(), init, d.group(5) or ""))
                    # several on one line without initialisers: std::string file, path;
                    many = re.match(r"\s*((?:std::)?\w+)\s+(\w+(?:\s*,\s*\w+)+)\s*;", line)
                    if many:
                        for name in re.split(r"\s*,\s*", many.group(2)):
                            fields.setdefault(name, []).append((struct, many.group(1), None, ""))
                    # several on one line: int a = 0, b = 0;
                for line in body.split("\n"):
                    d = re.match(r"\s*(int|double|bool)\s+(\w+\s*=\s*[^,;]+(?:,\s*\w+\s*=\s*[^,;]+)+);",
                                 line)
                    if d:
                        for part in d.group(2).split(","):
                            k, v = part.split("=")
                            fields.setdefault(k.strip(), []).append((m.group(1), d.group(1),
                                                                     v.strip(), ""))
    return fields


def default_settings():
    """Fields set by the components' *_default routines: field -> value text."""
    found = {}
    for folder, _, files in os.walk(os.path.join(ROOT, "src")):
        for f in files:
            if not f.endswith(".cpp"):
                continue
            text = strip_comments(open(os.path.join(folder, f), encoding="utf-8").read())
            for m in re.finditer(r"\nvoid \w+_default\([^)]*\)\s*\{", text):
                body = text[m.end():closing(text, m.end() - 1)]
                for a in re.finditer(r"\b\w+(?:\.\w+)*\.(\w+)\s*=\s*([^;=][^;]*);", body):
                    found.setdefault(a.group(1), a.group(2).strip())
    return found


def named_constants():
    """The program's named constants of plain value (`constexpr double kName = 0.5;`):
    name -> value text."""
    found = {}
    for folder, _, files in os.walk(os.path.join(ROOT, "src")):
        for f in files:
            if f.endswith((".h", ".cpp")):
                text = open(os.path.join(folder, f), encoding="utf-8").read()
                for m in re.finditer(r"\bconstexpr\s+(?:double|float|int|bool|long)\s+(k\w+)\s*=\s*"
                                     r"(-?[\d.]+(?:e[-+]?\d+)?|true|false)\s*;", text):
                    found.setdefault(m.group(1), set()).add(m.group(2))
    # A name given two values in two files says nothing plainly.
    return {k: v.pop() for k, v in found.items() if len(v) == 1}


SKIP = {"c", "d", "r", "cf", "k", "b", "lines", "std", "names", "name"}


def code_start(window):
    """The code of a branch from its first statement: the default notes before it passed over."""
    code = window.lstrip("{ \n)")
    while code.startswith("//"):
        code = code[code.find("\n") + 1 if "\n" in code else len(code):].lstrip()
    return code


def field_of(window, row, params=None):
    """The setting a card's branch sets, (struct or "", member): the member a table row names,
    or the one the branch's first statement reads the value into (kept within bounds by
    std::max, std::min or std::clamp, or not). The struct is the type of the function's
    parameter the member belongs to, when the branch's function names it."""
    m = re.search(r"&(\w+)::(\w+)", row)
    if m:
        return m.group(1), m.group(2)
    first = code_start(window)
    first = first[:first.find(";") + 1] if ";" in first else ""
    first = re.sub(r"^\s*return\s+", "", first)
    m = re.match(r"\s*card_read_onoff\(d, c, (\w+)((?:\.\w+)*)\.(\w+)\)", first) or \
        re.match(r"\s*(\w+)((?:\.\w+)*)\.(\w+)\s*=\s*(?:[\w.]+\s*=\s*)*"
                 r"(?:std::(?:max|min|clamp)\()*(?:std::)?\w+\(d, c\b", first)
    if m:
        return ("" if m.group(2) else (params or {}).get(m.group(1), "")), m.group(3)
    # const double dt = card_read_real_units(d, c, ...); ... clk.dt = clk.dt_d = dt;
    m = re.match(r"\s*const (?:double|int|bool) (\w+) = (?:std::(?:max|min|clamp|fabs)\()*"
                 r"(?:std::)?\w+\(d, c\b", first)
    if m:
        m = re.search(r"\b(\w+)((?:\.\w+)*)\.(\w+)\s*=\s*(?:[\w.]+\s*=\s*)*" + m.group(1) + r";",
                      window)
        if m:
            return ("" if m.group(2) else (params or {}).get(m.group(1), "")), m.group(3)
    return "", ""


def candidates_of(struct, f, fields):
    """The members named f, of the struct when it is known and has one."""
    found = [x for x in fields.get(f, []) if x[0].rstrip("@") == struct] if struct else []
    return found or [x for x in fields.get(f, []) if not x[0].endswith("@")]


def literal(text, kind):
    """A default as the card would give it."""
    t = text.strip()
    if t in ("true", "false"):
        return "ON" if t == "true" else "OFF"
    if re.fullmatch(r"-?[\d.]+(?:e[-+]?\d+)?f?", t):
        v = t.rstrip("f")
        if "." in v and "e" not in v:
            v = v.rstrip("0").rstrip(".") if v.rstrip("0").rstrip(".") else "0"
        return v
    if t.startswith('"') and t.endswith('"'):
        return t[1:-1] if len(t) > 2 else "none"
    if t in ("", "{}"):
        return {"bool": "OFF", "int": "0", "double": "0"}.get(kind, "none")
    return "`" + t + "`"


def value_of_field(window, row, fields, params):
    """The value of a card a table row reads into a member, from the member's type."""
    struct, f = field_of(window, row, params)
    kinds = {(kind.split() or [""])[-1].replace("std::", "")
             for st, kind, _, _ in candidates_of(struct, f, fields)}
    if len(kinds) != 1:
        return ""
    return {"double": "number", "int": "integer", "bool": "ON or OFF",
            "string": "word"}.get(kinds.pop(), "")


def default_of(names, value, window, row, params, stored, fields, settings, constants):
    """The card's default (what the program takes when the card is not given), with the unit
    the setting is kept in; empty when the reader does not say it plainly."""
    if value.startswith("block"):
        return "no block"
    if value == "ends its block" or value.startswith("no value: ends"):
        return "-"
    struct, f = field_of(window, row, params)
    candidates = candidates_of(struct, f, fields)
    if not candidates:
        return ""
    if f in settings and len(fields.get(f, [])) == 1:
        text = literal(settings[f], "")
        comment = candidates[0][3]
    else:
        texts = {literal(init if init is not None else "",
                         (kind.split() or [""])[-1].replace("std::", ""))
                 for _, kind, init, _ in candidates}
        if len(texts) != 1:
            return ""  # members of one name in several structs with other defaults
        text = texts.pop()
        comment = candidates[0][3]
    if text.startswith("`") and text.strip("`") in constants:
        text = literal(constants[text.strip("`")], "")
    if text.startswith("`"):
        return ""  # an expression: left to the reader's description
    if re.fullmatch(r"-(1|99|999|9999)", text):
        return ""  # "not given": the program sets the value from other settings
    if re.match(r"-?[\d.]", text) and value not in ("number", "integer") and \
            not value.startswith("number"):
        return ""  # a setting the card's words choose
    if text in ("ON", "OFF") and value != "ON or OFF":
        return ""  # a switch set by words of its own
    if not stored and value == "number":
        u = comment.split()[0].rstrip(",;.") if comment.split() else ""
        stored = u if UNIT_WORD.match(u) else ""
    if stored and re.match(r"-?[\d.]", text):
        text += " " + stored
    return text


def local_default(window, source, value, stored):
    """The default of a card read into a local of its block's reader (`amp_unit = ...` after
    `std::string amp_unit = "m", phase_unit = "deg";`): the local's initial value, when every
    declaration of that name in the reader's file gives the same plain one."""
    first = code_start(window)
    m = re.match(r"\s*(\w+) = (?:std::(?:max|min|clamp)\()*(?:std::)?\w+\(d, c\b", first)
    if not m:
        return ""
    inits = set(re.findall(r"\b(?:std::string|int|double|bool)\s+(?:\w+\s*=\s*[^,;]+,\s*)*" +
                           m.group(1) + r"\s*=\s*([^,;]+)[,;]", source))
    if len(inits) != 1:
        return ""
    text = literal(inits.pop(), "")
    if text.startswith("`") or text == "none":
        return ""
    if stored and re.match(r"-?[\d.]", text):
        text += " " + stored
    return text


# Families of cards whose names the readers build or take apart rather than list: the reader's
# file, the code that shows it (the check fails when it is gone), the component, the pattern,
# its value, and its default.
PATTERNS = [
    ("src/run/flow_init.cpp", r'c\.name\.rfind\("KAV_VERSION", 0\) == 0', "Control file",
     "KAV_VERSION*", "any name beginning KAV_VERSION is the version card; number", "none"),
    ("src/run/flow_init.cpp", r'c\.name\.rfind\("END_PARAMETERS", 0\) == 0', "Control file",
     "END_PARAMETERS*", "any name beginning END_PARAMETERS ends the cards; no value", "-"),
    ("src/output/output_cards.cpp",
     r'for \(const char\* stem : \{"TIME_SERIES_", "TIME_LIST_"\}\) \{\s*for \(int n = 1; n <= 4;',
     "Output", "TIME_LIST_n", "n is 1 to 4; integer m (segments), then m starts, m ends and m "
     "increments, then an optional unit word (hours without one); a *_OUT_TIMES_LIST card names "
     "the list by n", "no list"),
    ("src/output/output_cards.cpp",
     r'for \(const char\* stem : \{"TIME_SERIES_", "TIME_LIST_"\}\) \{\s*for \(int n = 1; n <= 4;',
     "Output", "TIME_SERIES_n", "n is 1 to 4; integer count, then that many times in hours (on "
     "this line and the lines after it)", "no list"),
    ("src/sediment/sediment_bed.cpp", r'c\.name\.substr\(3, 8\) == "_DATASET"', "Sediment",
     "Dnn_DATASET", "nn a percentile of 05, 10, 16, 20, 30, 35, 40, 50, 65, 75, 84, 90 or 95 "
     "(D50_DATASET); file, and the dataset's path in a model data file: that grain-size "
     "percentile of the bed for every bed layer", "none"),
]


def patterns():
    """The card families by component: {component: [(pattern, value, default)]}."""
    found = {}
    for path, evidence, title, name, value, default in PATTERNS:
        text = strip_comments(open(os.path.join(ROOT, path), encoding="utf-8").read())
        if not re.search(evidence, text):
            sys.exit("%s no longer reads the cards %s as this script says: update PATTERNS"
                     % (path, name))
        found.setdefault(title, []).append((name, value, default))
    return found


def declared(path):
    """Value forms declared in a reader where the code alone does not say them plainly: a
    comment "// Card value: <value>" (and "; default <default>"), or "// Card default:
    <default>" where the code says the value, first in the branch that tests the card's name,
    or before a table of names; or "// Card value of NAME:" (or "default of NAME:") anywhere in
    the reader, which is that card's alone. Card name -> (value or "", default)."""
    text = open(os.path.join(ROOT, path), encoding="utf-8").read()
    found, named = {}, {}
    # A note that names its card ("// Card value of NAME: ..."), for a card that a table or a
    # list of several cards reads, where a note before it would be every listed card's.
    for m in re.finditer(r"//\s*Card (value|default) of ([A-Z0-9][A-Z0-9_\-]*):\s*"
                         r"(.*(?:\n\s*//\s{3,}\S.*)*)", text):
        note = " ".join(re.sub(r"^\s*//\s*", "", x) for x in m.group(3).split("\n")).strip()
        if m.group(1) == "default":
            value, default = "", note
        else:
            value, _, default = note.partition("; default ")
        named[m.group(2)] = (value.strip().rstrip("."), default.strip().rstrip("."))
    for m in re.finditer(r"//\s*Card (value|default):\s*(.*(?:\n\s*//\s{3,}\S.*)*)", text):
        note = " ".join(re.sub(r"^\s*//\s*", "", x) for x in m.group(2).split("\n")).strip()
        if m.group(1) == "default":
            value, default = "", note  # the value is the code's; the default the note's
        else:
            value, _, default = note.partition("; default ")
        note_of = (value.strip().rstrip("."), default.strip().rstrip("."))
        table = re.match(r"\s*(?:static\s+)?(?:const|constexpr)\b[^=;{]*=\s*\{", text[m.end():])
        if table:
            start = m.end() + table.end() - 1
            for n in re.findall(NAME, text[start:closing(text, start)]):
                found[n] = note_of
            continue
        # A note standing first in a card's branch belongs to that branch's card; one before
        # a branch or a table, to the card or the cards after it.
        before = text[:m.start()].rstrip()
        line = before[before.rfind("\n") + 1:]
        listed = re.search(r"one_of\(c,\s*(\w+)\)", line)
        body = re.search(r"\b" + listed.group(1) + r"\s*=\s*\{", text) if listed else None
        if before.endswith("{") and body:
            # the branch of a named list of synonyms: the note is every name's
            for n in re.findall(NAME, text[body.end() - 1:closing(text, body.end() - 1)]):
                found[n] = note_of
            continue
        if before.endswith("{") and re.search(NAME, line):
            # A name two branches of the file take (CONSTITUENT in the tidal and the harmonic
            # blocks) is described where it is first read, as its row is.
            condition = before[before.rfind("if ("):]
            for n in re.findall(NAME, condition):
                found.setdefault(n, note_of)
            continue
        # A default note elsewhere in a branch is found in the branch's code (see collect).
        nxt = re.search(NAME, text[m.end():m.end() + 400]) if m.group(1) == "value" else None
        if nxt:
            found[nxt.group(1)] = note_of
    found.update(named)
    return found


def collect():
    """[(component, [(names of one card, value, unit)...])], each name once in a component, in
    its first reader there. A name two components take (a control-file card and a card of
    another component's block, such as WSE_OUT_FILE) stands under both."""
    result = []
    fields, settings, constants = struct_fields(), default_settings(), named_constants()
    for title, files in READERS:
        seen = set()
        cards = []
        for f in files:
            groups, funcs = groups_of(f)
            source = strip_comments(open(os.path.join(ROOT, f), encoding="utf-8").read())
            notes = declared(f)
            for g, window, row, params in groups:
                names = [n for n in dict.fromkeys(g) if n not in seen]
                if not names:
                    continue
                seen.update(names)
                value, unit, stored = value_of(names, window + "\n" + row, funcs)
                if not value:
                    value = value_of_field(window, row, fields, params)
                default = default_of(names, value, window, row, params, stored, fields, settings,
                                     constants)
                if not default:
                    default = local_default(window, source, value, stored)
                helper = re.match(r"\s*\{?\s*(\w+)\([\w, ]*\bd, c\b[^;]*\);",
                                  code_start(window))
                if not default and helper and helper.group(1) in funcs:
                    # read_porosity(s, d, c): the branch hands the card to a helper of the file
                    default = default_of(names, value, funcs[helper.group(1)], "", {}, stored,
                                         fields, settings, constants)
                if not default and re.match(r"(file|boundary ID file)\b", value):
                    default = "none"  # no file unless the card names one
                note = next((notes[n] for n in g if n in notes), None)
                m = re.search(DEFAULT_NOTE.pattern + r"(.*(?:\n\s*//\s{3,}\S.*)*)", window)
                if m and not note:
                    note = ("", " ".join(re.sub(r"^\s*//\s*", "", x)
                                         for x in m.group(1).split("\n")).strip().rstrip("."))
                if note and note[0]:
                    value, unit = note[0], ""
                if note:
                    default = note[1] or default
                cards.append((names, value, unit, default))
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
        "that begins it only where the block's reader is in the same file. A name is listed once",
        "in each component: a name that two components take (a control-file card of one and a",
        "block card of another, such as WSE_OUT_FILE) stands under both, with its meaning in each;",
        "a name that several blocks of one component take (CELLS in the tide-gate, weir and",
        "culvert blocks) stands once, its default saying where the blocks differ.",
        "",
        "*Default* is what the run takes when the card is not given, in the unit the setting",
        "is kept in: the setting's initial value in the program (or its component's `*_default`",
        "routine, or a named constant), or, where the program sets it by a rule of its own, the",
        "rule in words. *none: required* marks a card the run (or its block) cannot do without,",
        "*none: the block's cards decide* one of several cards of which the block needs one, and",
        "*none* alone a card whose setting stays empty (no file, no list) when it is not given.",
        "The run summary at the start of every run prints the values taken. A row marked",
        "*(pattern)* stands for a family of cards whose names the reader builds, such as",
        "TIME_LIST_1 to TIME_LIST_4.",
        "",
    ]
    families = patterns()
    for title, cards in components:
        if not cards:
            continue
        out += ["## " + title, "",
                "| Card | Synonyms | Value | Unit when none is given | Default |",
                "|------|----------|-------|------|------|"]
        for name, value, default in families.get(title, []):
            out.append("| %s | (pattern) | %s |  | %s |" % (name, value, default))
        for names, value, unit, default in cards:
            out.append("| %s | %s | %s | %s | %s |" % (names[0], ", ".join(names[1:]),
                                                       value or "as its reader takes it", unit,
                                                       default.replace("|", "\\|")))
        out.append("")
    out += ["## Unit words", "", "| Kind | Words (each cell one unit) |", "|------|------|"]
    for kind, units in unit_words():
        out.append("| %s | %s |" % (kind, "; ".join(", ".join(u) for u in units).replace("|", "\\|")))
    out.append("")
    return "\n".join(out)


def names_cpp(components):
    names = sorted({n for _, cards in components for g, *_ in cards for n in g})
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
            for g, value, unit, default in cards:
                print("  " + " ".join(g) + "  [" + value + "] " + unit + " {" + default + "}")
    return status


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
