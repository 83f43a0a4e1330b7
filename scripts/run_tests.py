#!/usr/bin/env python3
"""Runs a build's tests (those ctest knows, with their environment, folder and time limit) as
batches: the tests of one GoogleTest program run together in one process, a batch at a time on
each of --jobs workers, instead of one process per test. A sanitizer build's process takes a
quarter of a second to start and end, over a thousand times in a whole run; a batch starts once.

Batches are cut to about equal times from each test's time in earlier runs (the build's own record,
else the times kept in tests/test_costs.txt, else a guess), and the longest start first, so that
the workers finish together. The same times widen a long test's time limit to ten times its time
and a minute, so that a busy machine fails a test only for a fault. Every test still runs and is
named when it fails: a test that crashes its process is named and the batch's tests after it run
again in a new process; a batch that fails without naming a test (a leak found at exit) runs again
one test a process to find it.

Tests that check the same run of the program (one case, checked for different things) share it
across processes: the runner names a folder for the whole run of the suite in KAV_TEST_SHARED_RUNS,
where the first test to need a run makes it and the others read it; the folder goes at the end.

A stage may leave some tests to another build (--leave FILE): each line of the file names a test
left out and the test that runs the same code in this stage; the runner refuses a list whose second
test is not run here, so that every path left keeps a test in the stage.

  scripts/run_tests.py BUILD [--jobs N] [-R REGEX] [-E REGEX] [--costs FILE --column NAME]
                             [--leave FILE]

Exit status 0 when every test passed (or was skipped), 1 otherwise. The times measured are kept in
BUILD/Testing/Temporary/test_costs.txt for the next run (`--record FILE` writes them to another
file, as tests/test_costs.txt is made).
"""
import argparse
import json
import math
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

RUN = re.compile(r"\[ RUN      \] (\S+)\s*$")
END = re.compile(r"\[ +(OK|FAILED|SKIPPED) +\] ([^\s,]+)(?:, where .*)? \((\d+) ms\)\s*$")
# A sanitizer's report printed outside any test (LeakSanitizer's at exit) names no test.
REPORT = re.compile(r"ERROR: \w+Sanitizer|runtime error:")
START_COST = 0.3  # seconds a batch's process spends starting and ending (a sanitizer build's)


def ctest_tests(build, include, exclude):
    cmd = ["ctest", "--test-dir", build, "-N", "--show-only=json-v1"]
    if include:
        cmd += ["-R", include]
    if exclude:
        cmd += ["-E", exclude]
    out = subprocess.run(cmd, check=True, capture_output=True, text=True).stdout
    tests = []
    for t in json.loads(out)["tests"]:
        props = {p["name"]: p["value"] for p in t.get("properties", [])}
        if props.get("DISABLED"):
            continue
        cmd = t["command"]
        # A GoogleTest test: its program, the filter of its one name, and further arguments. (A
        # test of a parameter may be named after the parameter's value in ctest.)
        gname = cmd[1][len("--gtest_filter="):] if len(cmd) >= 2 else ""
        gtest = (cmd[1].startswith("--gtest_filter=") and os.path.isabs(cmd[0])
                 and gname and not any(c in gname for c in "*?:-")) if len(cmd) >= 2 else False
        tests.append({
            "name": t["name"],
            "gname": gname if gtest else t["name"],
            "command": cmd,
            "env": props.get("ENVIRONMENT", []),
            "cwd": props.get("WORKING_DIRECTORY", build),
            "timeout": float(props.get("TIMEOUT", 1500)),
            "gtest": gtest,
        })
    return tests


# A test's time limit is ctest's (a hang's), or LIMIT_FACTOR times its known time and LIMIT_MORE
# seconds more where that is longer: a machine that other work keeps busy takes a whole run several
# times as long, and a test must fail there only for a fault.
LIMIT_FACTOR = 10.0
LIMIT_MORE = 60.0


def widen_limits(tests, costs):
    for t in tests:
        c = costs.get(t["gname"])
        if c is not None:
            t["timeout"] = max(t["timeout"], LIMIT_FACTOR * c + LIMIT_MORE)


def read_costs(path, column=None):
    """name -> seconds, from our record (name seconds), ctest's (name runs seconds) or the kept
    table (a header line '# name col1 col2 ...' names the columns)."""
    costs = {}
    if not path or not os.path.exists(path):
        return costs
    index = 1
    with open(path) as f:
        for line in f:
            if line.startswith("---"):
                break  # ctest's list of failed tests follows
            if line.startswith("#"):
                cols = line[1:].split()
                if column and column in cols:
                    index = cols.index(column)
                continue
            w = line.split()
            if len(w) == 3 and column is None and w[1].isdigit():
                w = [w[0], w[2]]  # ctest's record: name, runs, mean seconds
            if len(w) > index:
                try:
                    v = float(w[index])
                except ValueError:
                    continue
                if math.isfinite(v):  # nan: not measured in that build
                    costs[w[0]] = v
    return costs


def read_leaves(path):
    """(left, kept) pairs of a --leave file: a test name and the name of the test that runs its
    code in the stage; '#' starts a comment."""
    pairs = []
    with open(path) as f:
        for n, line in enumerate(f, 1):
            w = line.split("#", 1)[0].split()
            if not w:
                continue
            if len(w) != 2:
                raise SystemExit(f"run_tests: {path} line {n}: two test names expected, "
                                 f"found {len(w)}: {line.strip()}")
            pairs.append((w[0], w[1]))
    return pairs


def leave_tests(tests, path):
    """The tests without those the file leaves to another build; stops where a test that should
    run their code here is not among those run, or is left itself."""
    pairs = read_leaves(path)
    left = {a for a, _ in pairs}
    names = {t["gname"] for t in tests}
    for a, b in pairs:
        if b in left or b not in names:
            why = "is left out too" if b in left else "is not among the tests run"
            raise SystemExit(f"run_tests: {path}: {a} is left to another build, but {b}, which "
                             f"should run its code here, {why}")
    kept = [t for t in tests if t["gname"] not in left]
    print(f"run_tests: {len(tests) - len(kept)} tests left to another build ({path})")
    return kept


def make_batches(tests, costs, jobs):
    """Batches of one program's tests of about equal time; other tests alone."""
    known = [costs[t["gname"]] for t in tests if t["gname"] in costs]
    guess = sorted(known)[len(known) // 2] if known else 1.0
    for t in tests:
        t["cost"] = costs.get(t["gname"], guess)  # a parameter's value may change its ctest name
    total = sum(t["cost"] for t in tests)
    # About a dozen batches a worker: the last ones are short, so the workers end together, and
    # the processes started are a few dozen, not a thousand.
    target = max(total / (12 * jobs), 4 * START_COST)
    batches, groups = [], {}
    for t in tests:
        if not t["gtest"]:
            batches.append([t])
            continue
        key = (t["command"][0], tuple(t["command"][2:]), tuple(t["env"]), t["cwd"])
        groups.setdefault(key, []).append(t)
    for group in groups.values():
        bins = []  # first fit, longest test first
        for t in sorted(group, key=lambda t: -t["cost"]):
            for b in bins:
                if b["cost"] + t["cost"] <= target:
                    b["tests"].append(t)
                    b["cost"] += t["cost"]
                    break
            else:
                bins.append({"tests": [t], "cost": t["cost"]})
        batches += [b["tests"] for b in bins]
    return batches


class Runner:
    def __init__(self, batches, jobs, verbose):
        self.queue = sorted(batches, key=lambda b: -sum(t["cost"] for t in b))
        self.lock = threading.Lock()
        self.jobs = jobs
        self.verbose = verbose
        self.results = {}  # name -> (status, seconds)
        self.failed = []  # (name, why)
        self.total = sum(len(b) for b in batches)
        self.busy = 0

    def take(self):
        with self.lock:
            while True:
                if self.queue:
                    self.busy += 1
                    return self.queue.pop(0)
                if self.busy == 0:
                    return None
                self.lock.release()  # a running batch may yet hand back tests
                time.sleep(0.05)
                self.lock.acquire()

    def give_back(self, batches):
        with self.lock:
            self.queue[0:0] = batches

    def say(self, text):
        with self.lock:
            sys.stdout.write(text if text.endswith("\n") else text + "\n")
            sys.stdout.flush()

    def worker(self):
        while True:
            batch = self.take()
            if batch is None:
                return
            try:
                self.run_batch(batch)
            finally:
                with self.lock:
                    self.busy -= 1

    def run_batch(self, batch):
        first = batch[0]
        env = dict(os.environ)
        for e in first["env"]:
            k, _, v = e.partition("=")
            env[k] = v
        if first["gtest"]:
            names = [t["gname"] for t in batch]
            cmd = [first["command"][0], "--gtest_filter=" + ":".join(names)] + first["command"][2:]
        else:
            cmd = first["command"]
        t0 = time.monotonic()
        proc = subprocess.Popen(cmd, cwd=first["cwd"], env=env, stdout=subprocess.PIPE,
                                stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL,
                                start_new_session=True, errors="replace", text=True)
        state = {"current": None, "since": t0, "timed_out": None, "stray": False}
        done = {}  # name -> (status, seconds)
        output, parts = [], {}  # the whole output; each test's own lines
        by_name = {t["gname"]: t for t in batch}  # by GoogleTest's names in this process

        def watch():
            while proc.poll() is None:
                cur = state["current"]
                limit = by_name[cur]["timeout"] if cur in by_name else first["timeout"]
                if time.monotonic() - state["since"] > limit:
                    state["timed_out"] = cur or first["name"]
                    os.killpg(proc.pid, signal.SIGKILL)
                    return
                time.sleep(0.5)

        watcher = threading.Thread(target=watch, daemon=True)
        watcher.start()
        for line in proc.stdout:
            output.append(line)
            if state["current"]:
                parts[state["current"]].append(line)
            elif REPORT.search(line):
                state["stray"] = True
            m = RUN.search(line)
            if m and m.group(1) in by_name:
                state["current"], state["since"] = m.group(1), time.monotonic()
                parts[m.group(1)] = [line]
                continue
            m = END.search(line)
            if m and m.group(2) in by_name:
                done[m.group(2)] = (m.group(1), int(m.group(3)) / 1000.0)
                state["current"], state["since"] = None, time.monotonic()
        status = proc.wait()
        watcher.join()
        wall = time.monotonic() - t0
        text = "".join(output)
        if not first["gtest"]:
            ok = status == 0 and state["timed_out"] is None
            done[first["gname"]] = ("OK" if ok else "FAILED", wall)
            if not ok:
                why = "timed out" if state["timed_out"] else f"exit status {status}"
                self.fail(first["name"], why, text)
            self.finish(batch, done, by_name, wall, cmd)
            return
        for g, (st, _) in done.items():
            if st == "FAILED":
                self.fail(by_name[g]["name"], "failed", "".join(parts.get(g, [])))
        running = state["current"] if state["current"] in by_name else None
        if running:
            # The test that was running when its process ended (or was stopped) is named.
            why = (f"timed out after {by_name[running]['timeout']:.0f} s" if state["timed_out"]
                   else f"ended its process with status {status}")
            done[running] = ("FAILED", time.monotonic() - state["since"])
            self.fail(by_name[running]["name"], why, "".join(parts.get(running, [])))
        rest = [t for t in batch if t["gname"] not in done]
        if running:
            # The tests after it run in a new process, and so do those that passed before it:
            # the process ended before LeakSanitizer looked at what they left.
            again = [t for t in batch if done.get(t["gname"], ("",))[0] != "FAILED"]
            if again:
                self.give_back([again])
            done = {g: r for g, r in done.items() if r[0] == "FAILED"}
            self.finish([t for t in batch if t not in again], done, by_name, wall, cmd)
            return
        elif (rest or state["stray"]
              or (status != 0 and all(st != "FAILED" for st, _ in done.values()))):
            # Ended without naming a test (a leak found at exit, a fault before or after the
            # tests): each test that did not fail runs again in its own process, which names it.
            again = [t for t in batch if done.get(t["gname"], ("",))[0] != "FAILED"]
            if len(batch) > 1:
                self.say(f"---- {len(batch)} tests of {os.path.basename(cmd[0])} ended with "
                         f"status {status}; running them one a process:\n{text[-4000:]}")
                self.give_back([[t] for t in again])
                done = {g: r for g, r in done.items() if r[0] == "FAILED"}
                self.finish([t for t in batch if t not in again], done, by_name, wall, cmd)
                return
            why = "did not run" if rest else f"its process ended with status {status}"
            done[first["gname"]] = ("FAILED", wall)
            self.fail(first["name"], why, text)
        self.finish(batch, done, by_name, wall, cmd)

    def fail(self, name, why, text):
        with self.lock:
            self.failed.append((name, why))
        self.say(f"---- {name} {why}:\n{text}")

    def finish(self, batch, done, by_name, wall, cmd):
        with self.lock:
            self.results.update({by_name[g]["name"]: r for g, r in done.items()})
            n = len(self.results)
        if batch:
            bad = sum(1 for t in batch if done.get(t["gname"], ("",))[0] == "FAILED")
            label = os.path.basename(cmd[0]) if batch[0]["gtest"] else batch[0]["name"]
            self.say(f"[{n:4d}/{self.total}] {label}: {len(batch)} tests, {bad} failed, "
                     f"{wall:.1f} s")


def main():
    # A shell without job control starts background commands with SIGINT and SIGQUIT ignored, and
    # an ignored signal stays ignored in every program started from here: the tests of stops by
    # signal would then see none. The tests start, as under ctest, with the default actions.
    if signal.getsignal(signal.SIGINT) == signal.SIG_IGN:
        signal.signal(signal.SIGINT, signal.default_int_handler)
    if signal.getsignal(signal.SIGQUIT) == signal.SIG_IGN:
        signal.signal(signal.SIGQUIT, signal.SIG_DFL)
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("build")
    ap.add_argument("--jobs", "-j", type=int, default=os.cpu_count())
    ap.add_argument("--regex", "-R", default="", help="only the tests this matches (as ctest -R)")
    ap.add_argument("--exclude", "-E", default="", help="not the tests this matches (as ctest -E)")
    ap.add_argument("--costs", help="kept test times (a table with a '# name ...' header)")
    ap.add_argument("--column", help="the column of --costs to use")
    ap.add_argument("--record", help="write the times measured to this file")
    ap.add_argument("--leave", help="a file of tests left to another build, each with the test "
                    "that runs its code here")
    ap.add_argument("--verbose", action="store_true")
    a = ap.parse_args()
    build = os.path.abspath(a.build)
    t0 = time.monotonic()
    tests = ctest_tests(build, a.regex, a.exclude)
    if a.leave:
        tests = leave_tests(tests, a.leave)
    own = os.path.join(build, "Testing", "Temporary", "test_costs.txt")
    costs = read_costs(a.costs, a.column)
    costs.update(read_costs(own))
    widen_limits(tests, costs)
    batches = make_batches(tests, costs, max(1, a.jobs))
    print(f"run_tests: {len(tests)} tests in {len(batches)} batches on {a.jobs} workers")
    r = Runner(batches, max(1, a.jobs), a.verbose)
    shared = tempfile.mkdtemp(prefix="kav_shared_runs_")
    os.environ["KAV_TEST_SHARED_RUNS"] = shared
    try:
        threads = [threading.Thread(target=r.worker) for _ in range(max(1, a.jobs))]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
    finally:
        shutil.rmtree(shared, ignore_errors=True)
    record = a.record or own
    os.makedirs(os.path.dirname(os.path.abspath(record)), exist_ok=True)
    merged = read_costs(record)
    gnames = {t["name"]: t["gname"] for t in tests}
    merged.update({gnames[n]: s for n, (st, s) in r.results.items() if st != "FAILED"})
    with open(record, "w") as f:
        for n in sorted(merged):
            f.write(f"{n} {merged[n]:.3f}\n")
    missing = [t["name"] for t in tests if t["name"] not in r.results]
    for n in missing:
        r.failed.append((n, "did not run"))
    passed = sum(1 for st, _ in r.results.values() if st == "OK")
    skipped = sum(1 for st, _ in r.results.values() if st == "SKIPPED")
    print(f"\nrun_tests: {passed} passed, {skipped} skipped, {len(r.failed)} failed of "
          f"{len(tests)} in {time.monotonic() - t0:.1f} s")
    for n, why in r.failed:
        print(f"  FAILED {n}: {why}")
    return 1 if r.failed else 0


if __name__ == "__main__":
    sys.exit(main())
