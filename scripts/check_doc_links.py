#!/usr/bin/env python3
"""Checks that every link of the README and of docs/ resolves.

A Markdown link [text](target) to a file of the repository must name a file that exists, and its
#anchor, if any, a heading of that file (as GitHub makes anchors of headings). A path in
backquotes that begins with a folder of the repository (`docs/results.md`, `src/flow/wetdry.cpp`)
must exist too.

Usage
  scripts/check_doc_links.py      prints each broken link with its file and line; exits 1 if any
"""

import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
FOLDERS = ("docs/", "src/", "tests/", "scripts/", "bench/", "examples/", "fuzz/", "cmake/")


def anchors(path):
    """The anchors of a Markdown file's headings, as GitHub makes them."""
    found = set()
    inside = False
    for line in open(path, encoding="utf-8"):
        if line.startswith("```"):
            inside = not inside
            continue
        m = None if inside else re.match(r"#+\s+(.*)", line)
        if m:
            text = re.sub(r"[`*_\[\]()]", "", m.group(1).strip()).lower()
            slug = re.sub(r"[^\w\- ]", "", text).replace(" ", "-")
            base, n = slug, 1
            while slug in found:
                slug = "%s-%d" % (base, n)
                n += 1
            found.add(slug)
    return found


def pages():
    yield os.path.join(ROOT, "README.md")
    for f in sorted(os.listdir(os.path.join(ROOT, "docs"))):
        if f.endswith(".md"):
            yield os.path.join(ROOT, "docs", f)


def broken():
    out = []
    for page in pages():
        rel = os.path.relpath(page, ROOT)
        inside = False
        for no, line in enumerate(open(page, encoding="utf-8"), 1):
            if line.startswith("```"):
                inside = not inside
                continue
            if inside:
                continue
            for target in re.findall(r"\]\(([^)\s]+)\)", line):
                if re.match(r"[a-z]+:", target):
                    continue  # a web address
                path, _, anchor = target.partition("#")
                full = os.path.normpath(os.path.join(os.path.dirname(page), path)) if path else page
                if not os.path.exists(full):
                    out.append("%s:%d: %s: no such file" % (rel, no, target))
                elif anchor and full.endswith(".md") and anchor not in anchors(full):
                    out.append("%s:%d: %s: no such heading" % (rel, no, target))
            for path in re.findall(r"`([^`\s]+)`", line):
                if path.startswith(FOLDERS) and not re.search(r"[<>*{}$]|\.\.\.", path):
                    full = os.path.join(ROOT, path.rstrip(".,:;"))
                    if not os.path.exists(full):
                        out.append("%s:%d: `%s`: no such file" % (rel, no, path))
    return out


if __name__ == "__main__":
    bad = broken()
    for b in bad:
        print(b)
    sys.exit(1 if bad else 0)
