#!/usr/bin/env python3
"""Damaged variants of every example, run through kav2d, each outcome classified.

    scripts/robust_mutate.py [--kav2d build-asan/kav2d] [--sample N] [--timeout 20]
                             [--examples channel,estuary] [--seed 1] [--keep DIR]

Every example under examples/ is copied into a temporary folder and damaged in one way at a
time: a card's value replaced by a hostile one (empty, a typo of ON, 0, -1, 1e308, NaN, the
integer limits, an unknown word), a card line removed, doubled or swapped with the next, a
result, diagnostic or hot-start file named like an input, an input renamed like a result file,
two outputs named alike (the hot-start or diagnostic file named as a result file), every text
input file cut short, a number in it replaced or a line doubled, an input replaced by a FIFO or
a link to /dev/zero (the steering's stencil caches too), the wave model's spectrum file with a
row missing, doubled or negative, cut to five directions with a row missing or doubled, or
rewrapped five values to a line (which must run), and its options line with a value too many,
the wave model's and the roller's model data file met by a full disk (a limit on the size of the
files the run writes, at several sizes, for the steered run and the wave model run alone), two runs
that share the folder at once (a copy of the case, or the wave model alone on the simulation file,
started while the example runs), and the example continued from its own hot-start file
(written by a first short run) with one dataset, time or property of that file set to NaN, an
infinity or a huge number (the damage of a binary file uses h5py; without it those variants are
left out). Each variant runs from its folder with standard input at its end and a time limit;
every input file is checksummed before and after. Outcomes:

  clear error     exit 1, an ERROR that names the damaged card or file, a line or the value
  correct run     exit 0 where the damage is a legal value (the run cannot be checked further)
  crash           a signal, an exit status other than 0 and 1, a sanitizer report, an uncaught
                  exception
  hang            the time limit passed
  input changed   an input file is gone or differs from its checksum (whatever the exit)
  wrong success   exit 0 where the damage must be refused (a switch that is neither ON nor OFF,
                  NaN, an output named like an input, a file cut inside its data)
  wrong refusal   exit 1 where the variant is a legal layout that must run
  unnamed error   exit 1 with an ERROR that names neither the card, the file, a line nor the value
  record lost     a full disk left a model data file that cannot be read or a "<file>.partial"

With --sample N only N variants of each example are run (chosen with the seed): `make robust`
runs such a sample under the sanitizer build. The exit status is 1 when any variant crashed,
hung, changed an input or succeeded wrongly.
"""
import argparse
import collections
import concurrent.futures
import hashlib
import os
import random
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BAD_VALUES = ["", "0N", "0", "-1", "1e308", "-1e308", "nan", "2147483647", "2147483648",
              "-2147483648", "1e-300", "MM2", "XYZ"]
RESULT_SUFFIXES = ["_wse.h5", "_vel.h5", "_diag.h5", "_stat.h5", "_sol.h5", "_salt.h5"]
OUTCOMES = ["clear error", "correct run", "crash", "hang", "input changed", "wrong success",
            "unnamed error", "record lost", "wrong refusal"]
# Limits on the size of each file a run writes (bytes), as a disk that fills at several points.
DISK_LIMITS = [4096, 65536, 175000, 204800]


class Special:
    """An input that is no regular file: a FIFO ("fifo") or a link to /dev/zero ("zero")."""

    def __init__(self, kind):
        self.kind = kind


class Variant:
    def __init__(self, name, files, must_refuse=False, names=(), disk=0, run=None,
                 must_run=False, first=None, args=None):
        self.name = name            # what was damaged, for the report
        self.files = files          # file name -> bytes of the case
        self.must_refuse = must_refuse
        self.names = [n for n in names if n]  # texts a clear error would name
        self.disk = disk            # a limit on the size of the files the run writes (0: none)
        self.run = run              # the file the program is run on (default: the control file)
        self.must_run = must_run    # a legal layout: a refusal is wrong
        self.first = first          # a control file run first and kept under way meanwhile
        self.args = args            # the run's file arguments (default: the control file)


def read_example(folder):
    files = {}
    for n in sorted(os.listdir(folder)):
        p = os.path.join(folder, n)
        if os.path.isfile(p):
            with open(p, "rb") as f:
                files[n] = f.read()
    return files


def control_of(files):
    return next(n for n in files if n.endswith(".kvcards"))


def is_text(data):
    return isinstance(data, bytes) and b"\0" not in data[:4096]


def card_lines(text):
    """(index, card name, values) of the control file's card lines."""
    out = []
    for i, line in enumerate(text.split("\n")):
        words = line.split()
        if not words or words[0].startswith(("!", "#")) or words[0] == "END_PARAMETERS":
            continue
        out.append((i, words[0], words[1:]))
    return out


def is_number(word):
    try:
        float(word)
        return True
    except ValueError:
        return False


def with_control(files, text):
    v = dict(files)
    v[control_of(files)] = text.encode()
    return v


def control_variants(files):
    control = control_of(files)
    text = files[control].decode(errors="replace")
    lines = text.split("\n")
    for i, card, values in card_lines(text):
        if values:
            for bad in BAD_VALUES:
                new = list(lines)
                new[i] = re.sub(r"^(\s*\S+\s+)\S+", lambda m: m.group(1) + bad, lines[i], count=1)
                switch = values[0].upper() in ("ON", "OFF")
                must = (switch and bad.upper() not in ("ON", "OFF")) or (
                    bad == "nan" and is_number(values[0]))
                yield Variant(f"{card} value {bad or '(none)'}", with_control(files, "\n".join(new)),
                              must, [card, bad, f"Line {i + 1}"])
        new = lines[:i] + lines[i + 1:]
        yield Variant(f"{card} line removed", with_control(files, "\n".join(new)), False, [card])
        new = lines[:i + 1] + [lines[i]] + lines[i + 1:]
        yield Variant(f"{card} line doubled", with_control(files, "\n".join(new)), False, [card])
        if i + 1 < len(lines):
            new = list(lines)
            new[i], new[i + 1] = new[i + 1], new[i]
            yield Variant(f"{card} line swapped with the next", with_control(files, "\n".join(new)),
                          False, [card])
    # Outputs named like inputs, and inputs named like outputs.
    base = control[:-len(".kvcards")]
    end = text.find("END_PARAMETERS")
    for n in files:
        for card, extra in (("DIAGNOSTIC_FILE", ""), ("HOT_START_FILE", "HOT_START_TIME 0.1 hrs\n")):
            t = text[:end] + f"{card} {n}\n{extra}" + text[end:]
            yield Variant(f"{card} names input {n}", with_control(files, t), True, [card, n])
    # Two outputs in one file: the hot-start or diagnostic file named as a result file the run
    # writes.
    for suffix, card in (("_wse.h5", "WSE_OUT_TIMES_LIST"), ("_vel.h5", "VEL_OUT_TIMES_LIST")):
        if card not in text:
            continue
        for out, extra in (("HOT_START_FILE", "HOT_START_TIME 0.1 hrs\n"), ("DIAGNOSTIC_FILE", "")):
            t = text[:end] + f"{out} {base + suffix}\n{extra}" + text[end:]
            yield Variant(f"{out} names the result file {base + suffix}", with_control(files, t),
                          True, [out, base + suffix])
    named = {w for _, _, values in card_lines(text) for w in values}
    for n in files:
        if n == control or n not in named:
            continue
        ext = os.path.splitext(n)[1]
        targets = [base + s for s in RESULT_SUFFIXES if s.endswith(ext)] + ["KAV_DIAG.txt"]
        for target in targets:
            v = dict(files)
            del v[n]
            v[target] = files[n]
            v[control] = text.replace(n, target).encode()
            # Harmless when the run writes no such result (its group is off): the checksums
            # tell whether the input was touched.
            yield Variant(f"input {n} renamed {target}", v, False, [target])


def data_variants(files, rng):
    control = control_of(files)
    for n, data in files.items():
        if n == control or not is_text(data) or not data:
            continue
        text = data.decode(errors="replace")
        for frac in (0.25, 0.5, 0.9):
            cut = text[:int(len(text) * frac)]
            v = dict(files)
            v[n] = cut.encode()
            yield Variant(f"{n} cut at {int(frac * 100)}%", v, False, [n])
        numbers = list(re.finditer(r"-?\d+(\.\d*)?([eE][-+]?\d+)?", text))
        for m in rng.sample(numbers, min(len(numbers), 6)):
            for bad in ("nan", "-1", "2147483648", "1e308", "x"):
                t = text[:m.start()] + bad + text[m.end():]
                v = dict(files)
                v[n] = t.encode()
                line = text.count("\n", 0, m.start()) + 1
                yield Variant(f"{n} line {line} number {m.group(0)} -> {bad}", v,
                              bad == "nan", [n, bad, f"line {line}"])
        lines = text.split("\n")
        if len(lines) > 2:
            k = rng.randrange(len(lines) - 1)
            v = dict(files)
            v[n] = "\n".join(lines[:k + 1] + [lines[k]] + lines[k + 1:]).encode()
            yield Variant(f"{n} line {k + 1} doubled", v, False, [n])


def special_variants(files):
    """Inputs named by the control file (and the wave model's files) replaced by special files."""
    control = control_of(files)
    text = files[control].decode(errors="replace")
    named = {w for _, _, values in card_lines(text) for w in values}
    steered = any(n.endswith(".sim") for n in files)
    wave = {"spec.in", "options.std", "dep.in"} if steered else set()
    caches = ["Intpcoef_flwav.bin", "Intpcoef_wavfl.bin"] if steered else []
    for n in sorted(files) + caches:
        if n == control or not (n in named or n in wave or n.endswith(".sim") or n in caches):
            continue
        for kind in ("fifo", "zero"):
            v = dict(files)
            v[n] = Special(kind)
            yield Variant(f"{n} replaced by {'a FIFO' if kind == 'fifo' else 'a link to /dev/zero'}",
                          v, True, [n])


def wave_file_variants(files):
    """The wave model's spectrum file row by row, and its options line."""
    spec, opts = files.get("spec.in"), files.get("options.std")
    if spec:
        lines = spec.decode(errors="replace").split("\n")
        rows = [i for i, l in enumerate(lines) if i >= 3 and len(l.split()) > 5]
        if rows:
            k = rows[len(rows) // 2]
            for what, new in (("removed", lines[:k] + lines[k + 1:]),
                              ("doubled", lines[:k + 1] + [lines[k]] + lines[k + 1:]),
                              ("with a negative energy",
                               lines[:k] + [re.sub(r"\d+\.\d+", "-1.0", lines[k], count=1)] +
                               lines[k + 1:])):
                v = dict(files)
                v["spec.in"] = "\n".join(new).encode()
                yield Variant(f"spec.in row {k + 1} {what}", v, True, ["spec.in"])
        # The same records rewrapped five values to a line, each header on its own: a layout the
        # free-form reading takes, which must give a run.
        words = spec.decode(errors="replace").split()
        if len(words) > 2 and words[0].isdigit() and words[1].isdigit():
            nf, nd = int(words[0]), int(words[1])
            per = 5 + nf * nd
            body = words[2 + nf:]
            if nf > 0 and nd > 0 and body and len(body) % per == 0:
                out = [" ".join(words[:2]), " ".join(words[2:2 + nf])]
                recs = [body[r:r + per] for r in range(0, len(body), per)]
                for rec in recs:
                    out.append(" ".join(rec[:5]))
                    out += [" ".join(rec[5 + k:5 + k + 5]) for k in range(0, nf * nd, 5)]
                v = dict(files)
                v["spec.in"] = ("\n".join(out) + "\n").encode()
                yield Variant("spec.in rewrapped five values to a line", v, must_run=True)
                # Five directions, where a header and a row hold as many values.
                if nd >= 5:
                    five = [f"{nf} 5", " ".join(words[2:2 + nf])]
                    for rec in recs:
                        five.append(" ".join(rec[:5]))
                        five += [" ".join(rec[5 + k * nd:5 + k * nd + 5]) for k in range(nf)]
                    k = 2 + (len(five) - 2) // 2
                    if len(five[k].split()) == 5 and k > 2:
                        for what, new in (("removed", five[:k] + five[k + 1:]),
                                          ("doubled", five[:k + 1] + [five[k]] + five[k + 1:])):
                            v = dict(files)
                            v["spec.in"] = ("\n".join(new) + "\n").encode()
                            yield Variant(f"spec.in of five directions, row {k + 1} {what}", v,
                                          True, ["spec.in"])
    if opts:
        first, _, rest = opts.decode(errors="replace").partition("\n")
        if "!" not in first and len(first.split()) == 25:
            v = dict(files)
            v["options.std"] = ("1 " + first + "\n" + rest).encode()
            yield Variant("options.std line 1 with a value too many", v, True, ["options.std"])


def disk_variants(files):
    """A full disk met by the wave model's and the roller's model data file: the steered run and the
    wave model run alone under a limit on the size of the files they write."""
    sims = sorted(n for n in files if n.endswith(".sim"))
    for run in [control_of(files)] + sims:
        for limit in DISK_LIMITS:
            yield Variant(f"{run} on a disk full at {limit} bytes", dict(files), False,
                          ["kav-wave_out.h5", "KAV_DIAG.txt", ".h5"], disk=limit, run=run)


def unreadable_outputs(work, names):
    """The model data files the run left that cannot be read, and the temporary files left."""
    bad = [n for n in os.listdir(work) if n.endswith(".partial")]
    try:
        import h5py
    except ImportError:
        return bad
    for n in os.listdir(work):
        if n in names or not n.endswith(".h5"):
            continue
        try:
            with h5py.File(os.path.join(work, n), "r") as h:
                h.visit(lambda _: None)
        except Exception:  # noqa: BLE001 - any failure to read is the finding
            bad.append(n)
    return bad


def shared_folder_variants(files):
    """Two runs that share the folder at once: a copy of the case under another name (both write
    the folder's diagnostic file), and the wave model alone on the simulation file beside a
    steered run. The second run must be refused while the first runs."""
    control = control_of(files)
    text = files[control].decode(errors="replace")
    long = re.sub(r"(?m)^(SIMULATION_DURATION\s+)\S+", r"\g<1>5000", text)
    v = dict(files)
    v[control] = long.encode()
    v["copy_" + control] = files[control]
    yield Variant("a copy of the case run in the folder at once", v, True, ["KAV_DIAG.txt"],
                  first=control, args=["copy_" + control])
    for n in files:
        if n.endswith(".sim"):
            v = dict(files)
            v[control] = long.encode()
            yield Variant(f"the wave model alone on {n} beside the steered run", v, True,
                          ["KAV_DIAG.txt", "kav-wave_out.h5"], first=control, args=[n])


def have_h5py():
    try:
        import h5py  # noqa: F401
        return True
    except ImportError:
        return False


def hotstart_variants(files, kav2d, rng, timeout):
    """The example continued from its own hot-start file, one dataset or property of the file
    damaged. A first run of the example writes the file at its first steps."""
    if not have_h5py():
        return
    import h5py
    import numpy
    control = control_of(files)
    text = files[control].decode(errors="replace")
    end = text.find("END_PARAMETERS")
    m = re.search(r"HYDRO_TIMESTEP\s+(\S+)\s*(\S*)", text)
    if not m or end < 0:
        return
    dt = float(m.group(1)) * (60.0 if m.group(2).lower().startswith("min") else 1.0)
    t = 2.0 * dt / 3600.0
    first = re.sub(r"SIMULATION_DURATION\s+\S+\s+\S+", f"SIMULATION_DURATION {t!r} hrs", text)
    first = first[:first.find("END_PARAMETERS")] + f"HOT_START_TIME {t!r} hrs\nHOT_START_FILE hot.h5\n" \
        + first[first.find("END_PARAMETERS"):]
    work = tempfile.mkdtemp(prefix="kav_robust_hot_")
    try:
        for n, data in files.items():
            with open(os.path.join(work, n), "wb") as f:
                f.write(data)
        with open(os.path.join(work, control), "w") as f:
            f.write(first)
        try:
            subprocess.run([kav2d, os.path.join(work, control)], cwd=work, stdin=subprocess.DEVNULL,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=timeout)
        except subprocess.TimeoutExpired:
            return
        hot = os.path.join(work, "hot.h5")
        if not os.path.isfile(hot):
            return
        with open(hot, "rb") as f:
            original = f.read()
        paths = []
        with h5py.File(hot, "r") as h:
            # The values, times and property arrays the reader takes (not the stored extremes
            # "Mins" and "Maxs" nor a dataset's null value "PROPERTIES/nullvalue", which it never
            # reads: the run from a file with those damaged is the run from the file as written).
            h.visititems(lambda name, obj: paths.append(name)
                         if isinstance(obj, h5py.Dataset) and obj.dtype.kind == "f" and
                         not name.endswith(("/Mins", "/Maxs", "/PROPERTIES/nullvalue"))
                         else None)
        cont = text[:end] + "INITIAL_CONDITION_FILE hot.h5\n" + text[end:]
        for path in rng.sample(paths, min(len(paths), 12)):
            for bad in (float("nan"), float("inf"), -float("inf"), 1e300):
                with open(hot, "wb") as f:
                    f.write(original)
                with h5py.File(hot, "r+") as h:
                    d = h[path]
                    d[...] = numpy.full(d.shape, bad, dtype=d.dtype)
                with open(hot, "rb") as f:
                    damaged = f.read()
                v = with_control(files, cont)
                v["hot.h5"] = damaged
                huge_ok = bad == 1e300 and not path.endswith(("Wet/Values", "Ghosts", "Times"))
                yield Variant(f"hot-start {path} set to {bad}", v, not huge_ok,
                              ["hot.h5", path.split("/")[-2] if "/" in path else path])
    finally:
        shutil.rmtree(work, ignore_errors=True)


def digest(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def last_error(screen):
    at = screen.rfind("ERROR")
    return screen[at:] if at >= 0 else ""


def run_variant(kav2d, variant, timeout, keep):
    work = tempfile.mkdtemp(prefix="kav_robust_")
    try:
        for n, data in variant.files.items():
            path = os.path.join(work, n)
            if isinstance(data, Special):
                if data.kind == "fifo":
                    os.mkfifo(path)
                else:
                    os.symlink("/dev/zero", path)
                continue
            with open(path, "wb") as f:
                f.write(data)
        # A special file is never read here: reading a FIFO would wait for a writer.
        sums = {n: digest(os.path.join(work, n)) for n, data in variant.files.items()
                if not isinstance(data, Special)}
        control = variant.run or control_of(variant.files)
        env = dict(os.environ, ASAN_OPTIONS="detect_leaks=0:abort_on_error=0",
                   UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1")
        first = None
        if variant.first:
            # The first run is under way once its diagnostic file reports the start.
            first = subprocess.Popen([kav2d, os.path.join(work, variant.first)], cwd=work,
                                     stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL, env=env)
            diag = os.path.join(work, "KAV_DIAG.txt")
            for _ in range(int(timeout * 10)):
                if os.path.isfile(diag) and b"START OF SIMULATION" in open(diag, "rb").read():
                    break
                time.sleep(0.1)
        args = [os.path.join(work, a) for a in (variant.args or [control])]
        try:
            # A full disk: prlimit sets the limit and execs the program, which keeps the SIGXFSZ
            # that this process ignores (main), so that a write past the limit fails. The screen
            # comes back through a pipe, which the limit does not touch.
            cmd = [kav2d] + args
            if variant.disk:
                cmd = ["prlimit", f"--fsize={variant.disk}:{variant.disk}", "--"] + cmd
            p = subprocess.run(cmd, cwd=work, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                               stderr=subprocess.STDOUT, timeout=timeout, env=env,
                               restore_signals=not variant.disk)
            status, screen, hung = p.returncode, p.stdout.decode(errors="replace"), False
        except subprocess.TimeoutExpired as e:
            status, hung = None, True
            screen = (e.stdout or b"").decode(errors="replace")
        finally:
            if first is not None:
                first.kill()
                first.wait()
        changed = [n for n in sums
                   if not os.path.isfile(os.path.join(work, n)) or
                   digest(os.path.join(work, n)) != sums[n]]
        sanitizer = re.search(r"AddressSanitizer|runtime error:|LeakSanitizer|terminate called",
                              screen)
        lost = unreadable_outputs(work, variant.files) if variant.disk else []
        if hung:
            outcome = "hang"
        elif changed:
            outcome = "input changed"
        elif status not in (0, 1) or sanitizer:
            outcome = "crash"
        elif lost:
            outcome = "record lost"
            changed = lost
        elif status == 0:
            outcome = "wrong success" if variant.must_refuse else "correct run"
        elif variant.must_run:
            outcome = "wrong refusal"
        else:
            err = last_error(screen)
            named = re.search(r"[Ll]ine \d+", err) or any(
                len(x) > 1 and x in err for x in variant.names)
            outcome = "clear error" if named else "unnamed error"
        if keep and outcome not in ("clear error", "correct run"):
            dest = os.path.join(keep, re.sub(r"[^A-Za-z0-9_.-]+", "_", variant.name))[:200]
            shutil.copytree(work, dest, dirs_exist_ok=True)
            with open(os.path.join(dest, "screen.txt"), "w") as f:
                f.write(screen)
        return outcome, changed, last_error(screen)[:300]
    finally:
        shutil.rmtree(work, ignore_errors=True)


def main():
    # The system's Python has h5py where another one first on the path may not.
    system = "/usr/bin/python3"
    if (not have_h5py() and os.path.exists(system) and
            os.path.realpath(sys.executable) != os.path.realpath(system) and
            subprocess.run([system, "-c", "import h5py"], capture_output=True).returncode == 0):
        os.execv(system, [system] + sys.argv)
    # Inherited by the runs on a full disk (restore_signals off), which prlimit cannot set.
    signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    default = os.path.join(ROOT, "build-asan", "kav2d")
    if not os.path.exists(default):
        default = os.path.join(ROOT, "build", "kav2d")
    ap.add_argument("--kav2d", default=default)
    ap.add_argument("--examples", default="")
    ap.add_argument("--sample", type=int, default=0, help="variants per example (0: all)")
    ap.add_argument("--timeout", type=float, default=20.0)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--keep", default="", help="folder to keep the cases of bad outcomes in")
    ap.add_argument("--list", action="store_true", help="list the variants, run nothing")
    ap.add_argument("--jobs", type=int, default=1, help="variants run side by side")
    ap.add_argument("--no-hotstart", action="store_true",
                    help="leave out the damaged hot-start files (each example's first run)")
    a = ap.parse_args()
    a.kav2d = os.path.abspath(a.kav2d)
    rng = random.Random(a.seed)
    names = a.examples.split(",") if a.examples else sorted(os.listdir(os.path.join(ROOT, "examples")))
    table = collections.OrderedDict()
    bad = []
    for ex in names:
        files = read_example(os.path.join(ROOT, "examples", ex))
        kinds = [list(control_variants(files)), list(data_variants(files, rng)),
                 list(special_variants(files)), list(wave_file_variants(files)),
                 list(disk_variants(files)) if any(n.endswith(".sim") for n in files) else [],
                 list(shared_folder_variants(files))]
        if not a.list and not a.no_hotstart:
            kinds.append(list(hotstart_variants(files, a.kav2d, rng, a.timeout)))
        variants = [v for k in kinds for v in k]
        if a.sample and a.sample < len(variants):
            # One of every kind the example has, the rest of the sample from all of them.
            chosen = [rng.choice(k) for k in kinds if k][:a.sample]
            rest = [v for v in variants if v not in chosen]
            variants = chosen + rng.sample(rest, min(len(rest), a.sample - len(chosen)))
        counts = collections.Counter()
        if a.list:
            for v in variants:
                print(f"{ex}: {v.name}")
            continue
        with concurrent.futures.ThreadPoolExecutor(max_workers=max(a.jobs, 1)) as pool:
            results = pool.map(lambda v: run_variant(a.kav2d, v, a.timeout, a.keep), variants)
            for v, (outcome, changed, err) in zip(variants, results):
                counts[outcome] += 1
                if outcome not in ("clear error", "correct run"):
                    bad.append((ex, v.name, outcome, changed, err))
        table[ex] = counts
    if a.list:
        return 0
    width = max(len(n) for n in names) + 2
    print("example".ljust(width) + "".join(o[:13].rjust(15) for o in OUTCOMES) + "total".rjust(8))
    totals = collections.Counter()
    for ex, counts in table.items():
        totals.update(counts)
        print(ex.ljust(width) + "".join(str(counts[o]).rjust(15) for o in OUTCOMES) +
              str(sum(counts.values())).rjust(8))
    print("all".ljust(width) + "".join(str(totals[o]).rjust(15) for o in OUTCOMES) +
          str(sum(totals.values())).rjust(8))
    for ex, name, outcome, changed, err in bad:
        extra = f" (changed: {', '.join(changed)})" if changed else ""
        print(f"\n[{outcome}] {ex}: {name}{extra}\n  {err.strip()[:300]}")
    failing = sum(totals[o] for o in ("crash", "hang", "input changed", "wrong success",
                                      "record lost", "wrong refusal"))
    return 1 if failing else 0


if __name__ == "__main__":
    sys.exit(main())
