#!/usr/bin/env python3
"""Runs every Python snippet of docs/results.md and docs/files.md, as written, on the results of
the examples they name, in scratch copies of those examples.

    check_results_snippets.py --kav2d build/kav2d --work /tmp/snippets

Each ```python block begins with a comment line naming the file a user saves it as
("# kavread.py: ..."); the table SNIPPETS below says what each one is run on and what it must
print. The snippets run with a Python that has numpy and h5py: /usr/bin/python3 (Debian's
python3-h5py) before the Python running this script. Without one the check is skipped (exit 77).
"""
import argparse
import os
import re
import shutil
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
PAGES = ["docs/results.md", "docs/files.md"]
SKIPPED = 77

# name: (example whose results it reads, texts its output must hold; any one of a tuple).
# "write_boundary_id.py" writes an input in place of the example's own, checked by a run.
SNIPPETS = {
    "kavread.py": ("inlet", ["water level: 26 records from 2014-11-14T00:00:00 to "
                             "2014-11-14T12:30:00 on 30 by 16 cells",
                             "highest level "]),
    "mesh_levels.py": ("mesh", ["mesh: 3 records of 20 nodes; at 2014-11-14T02:00:00 the "
                                "highest level", "fastest current "]),
    "inlet_xarray.py": ("inlet", [("xarray: high water at 2014-11-14T",
                                   "xarray is not installed")]),
    "write_boundary_id.py": ("estuary", []),
}
# The file write_boundary_id.py writes, in place of the estuary's own.
WRITTEN_INPUT = "estuary_bounds.h5"


def fail(message):
    print("FAILED: " + message)
    sys.exit(1)


def python_with_h5py():
    for p in ["/usr/bin/python3", sys.executable]:
        if p and os.path.exists(p) and subprocess.run(
                [p, "-c", "import h5py, numpy"], stdout=subprocess.DEVNULL,
                stderr=subprocess.DEVNULL).returncode == 0:
            return p
    return None


def snippets():
    """Every python block of the pages, by the file name of its first line."""
    found = {}
    for page in PAGES:
        text = open(os.path.join(ROOT, page)).read()
        for code in re.findall(r"^```python\n(.*?)^```", text, re.S | re.M):
            m = re.match(r"# ([\w.-]+\.py)\b", code)
            if not m:
                fail("a python block of %s does not begin with '# <name>.py': %s"
                     % (page, code.splitlines()[0] if code else "(empty)"))
            name = m.group(1)
            if name in found:
                fail("two python blocks are named %s" % name)
            if name not in SNIPPETS:
                fail("%s of %s is not in the table SNIPPETS of %s: say what it runs on"
                     % (name, page, os.path.basename(__file__)))
            found[name] = code
    missing = sorted(set(SNIPPETS) - set(found))
    if missing:
        fail("no python block named %s in %s" % (", ".join(missing), ", ".join(PAGES)))
    return found


def example_inputs(example):
    """The files an example is made of: what git keeps of its folder (tracked, or new and not
    ignored), never what a run left there; outside a git checkout, every file of the folder."""
    folder = os.path.join(ROOT, "examples", example)
    r = subprocess.run(["git", "-C", ROOT, "ls-files", "--cached", "--others",
                        "--exclude-standard", "--", "examples/" + example + "/"],
                       stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    names = [os.path.basename(l) for l in r.stdout.split()] if r.returncode == 0 else []
    return [os.path.join(folder, n) for n in (names or sorted(os.listdir(folder)))
            if os.path.isfile(os.path.join(folder, n))]


def copy_example(example, dest, leave_out=()):
    shutil.rmtree(dest, ignore_errors=True)
    os.makedirs(dest)
    for f in example_inputs(example):
        if os.path.basename(f) not in leave_out:
            shutil.copy2(f, dest)


def run_kav2d(kav2d, folder, example):
    case = [n for n in os.listdir(folder) if n.endswith(".kvcards")]
    r = subprocess.run([kav2d, case[0]], cwd=folder, stdin=subprocess.DEVNULL,
                       stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    if r.returncode != 0:
        fail("kav2d ended with status %d on %s:\n%s" % (r.returncode, example, r.stdout[-3000:]))


def run_snippet(python, name, cwd, args, snippet_dir):
    env = dict(os.environ, PYTHONPATH=snippet_dir)
    r = subprocess.run([python, os.path.join(snippet_dir, name)] + args, cwd=cwd, env=env,
                       stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    print("%s %s:\n%s" % (name, " ".join(args), r.stdout))
    if r.returncode != 0:
        fail("%s ended with status %d" % (name, r.returncode))
    return r.stdout


def same_salinity(python, a, b):
    """Whether two runs of the estuary wrote the same salinity, record by record."""
    code = ("import sys, h5py, numpy as np\n"
            "v = [h5py.File(f, 'r')['estuary/Salinity/Values'][:] for f in sys.argv[1:]]\n"
            "sys.exit(0 if v[0].shape == v[1].shape and np.array_equal(v[0], v[1]) else 1)\n")
    return subprocess.run([python, "-c", code, a, b]).returncode == 0


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--kav2d", required=True, help="the program to run the examples with")
    ap.add_argument("--work", required=True, help="a scratch folder (emptied first)")
    args = ap.parse_args()
    kav2d = os.path.abspath(args.kav2d)
    work = os.path.abspath(args.work)

    python = python_with_h5py()
    if python is None:
        print("SKIPPED: no Python with numpy and h5py (Debian: apt-get install python3-h5py)")
        return SKIPPED
    code = snippets()

    shutil.rmtree(work, ignore_errors=True)
    snippet_dir = os.path.join(work, "snippets")
    os.makedirs(snippet_dir)
    for name, text in code.items():
        with open(os.path.join(snippet_dir, name), "w") as f:
            f.write(text)

    # One run of each example the snippets read, shared by them.
    results = {}
    for example in sorted({e for e, _ in SNIPPETS.values()}):
        results[example] = os.path.join(work, example)
        copy_example(example, results[example])
        run_kav2d(kav2d, results[example], example)

    for name, (example, expected) in SNIPPETS.items():
        if name == "write_boundary_id.py":
            # The file it writes replaces the estuary's own: the run must give the same salinity.
            written = os.path.join(work, "estuary_written")
            copy_example(example, written, leave_out=(WRITTEN_INPUT,))
            run_snippet(python, name, written, [], snippet_dir)
            if not os.path.exists(os.path.join(written, WRITTEN_INPUT)):
                fail("%s wrote no %s" % (name, WRITTEN_INPUT))
            run_kav2d(kav2d, written, example + " with the boundary ID file of " + name)
            if not same_salinity(python, os.path.join(results[example], "estuary_salt.h5"),
                                 os.path.join(written, "estuary_salt.h5")):
                fail("the estuary run with the file of %s gives another salinity than with "
                     "its own %s" % (name, WRITTEN_INPUT))
            continue
        out = run_snippet(python, name, snippet_dir, [results[example]], snippet_dir)
        for text in expected:
            choices = text if isinstance(text, tuple) else (text,)
            if not any(c in out for c in choices):
                fail("%s printed none of %s" % (name, " / ".join(repr(c) for c in choices)))
    print("every snippet of %s ran with %s" % (", ".join(PAGES), python))
    return 0


if __name__ == "__main__":
    sys.exit(main())
