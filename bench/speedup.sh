#!/usr/bin/env bash
# Runs the flow step at 1, 2 and all threads and prints its time per step and per cell-step and
# the speed-ups; then every example at one thread and at its control file's thread count
# (bench/examples_speed.sh).
#   bench/speedup.sh [build folder] [case ...]
# Cases are flow-step benchmarks of bench_flow_step with their size: BM_FlowStep/100,
# BM_FlowStep/200, BM_FlowStep/400 and BM_FlowStep/800 (the default), BM_FlowStep/500,
# BM_FlowStepOpen/500, BM_FlowStepMesh/200000.
# Environment:
#   REPS=3       repetitions of each run; the minimum counts (the machine may be shared). The
#                thread counts of a case run in turn within each repetition, so that each sees
#                the same load.
#   THREADS="1 2 0"  (0: all cores; 4 and 8 for BM_FlowStep/500 and the others)
#   MIN_TIME=1   seconds of timed steps of each run, at least (one step when it takes longer)
#   EXAMPLES=1   0: the flow steps only
#   LOAD=1       keeps every core busy with another process (a plain busy loop per core) while
#                the steps run, to see the steps on a loaded machine
# The benchmark takes the program's wait policy (a bounded spin, src/run/wait_policy.h, unless
# the environment sets one): OMP_WAIT_POLICY=PASSIVE makes waiting threads sleep at once,
# GOMP_SPINCOUNT=300000 gives the OpenMP runtime's default spinning waits. Each step takes the
# cores that other work leaves it, and its team only where the run's first steps found it faster
# than one thread (the "team" column: the threads the timed steps ran on); OMP_DYNAMIC=false
# keeps the thread count asked for.
# Columns: milliseconds per step (minimum), nanoseconds per cell-step, the speed-up over the
# first thread count, the team, the share of the solves' factorisation and triangular solves,
# the step's time over the bandwidth bound of its bytes, and what the trials of the step, of the
# factorisation's pipeline, of the substitutions' pipeline and of the momentum pair found
# ("trials", step/factor/pass/pair: 0 open or never tried, 1 one thread (the pair: side by side
# on a thread each), 2 the team, with the pipeline's threads after a colon: a pipeline whose
# whole team lost to one thread tries half of it). Every thread count times the
# same steps.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${1:-build}
shift $(($# > 0 ? 1 : 0))
CASES=("$@")
[ ${#CASES[@]} -gt 0 ] ||
  CASES=(BM_FlowStep/100 BM_FlowStep/200 BM_FlowStep/400 BM_FlowStep/800)
REPS=${REPS:-3}
THREADS=${THREADS:-"1 2 0"}
EXE=$BUILD/bench_flow_step
[ -x "$EXE" ] || { echo "speedup.sh: $EXE not built (cmake --build $BUILD --target bench_flow_step)" >&2; exit 1; }

busy=()
stop_load() { for p in "${busy[@]}"; do kill "$p" 2>/dev/null || true; done; }
trap stop_load EXIT
if [ "${LOAD:-0}" = 1 ]; then
  for _ in $(seq "$(nproc)"); do
    (while :; do :; done) &
    busy+=($!)
  done
fi

echo "$(uptime)"
echo "wait policy: OMP_WAIT_POLICY=${OMP_WAIT_POLICY:-} GOMP_SPINCOUNT=${GOMP_SPINCOUNT:-}" \
  "(empty: the program's default, a bounded spin); LOAD=${LOAD:-0}"
printf '%-24s %7s %10s %9s %8s %5s %8s %8s %8s %7s\n' case threads ms/step ns/cell speed-up team \
  factor trisolve x-bound trials
for c in "${CASES[@]}"; do
  declare -A best=()
  for _ in $(seq "$REPS"); do
    for t in $THREADS; do
      json=$("$EXE" --benchmark_filter="^$c/$t/real_time\$" --benchmark_format=json \
        --benchmark_min_time="${MIN_TIME:-1}" 2>/dev/null)
      line=$(python3 -c '
import json, sys
b = [b for b in json.load(sys.stdin)["benchmarks"] if b.get("run_type") == "iteration"][0]
print(b["real_time"], b["ns/cell-step"], int(b["team"]), b["factorisation"],
      b["triangular solves"], b["x bound"],
      "/".join(("%d" % b[k] if k in b else "-") +
               (":%d" % b[k.replace("trial", "team")] if b.get(k) == 2 and k in ("factor trial", "pass trial") else "")
               for k in ("step trial", "factor trial", "pass trial", "pair trial")))
' <<<"$json")
      old=${best[$t]:-}
      if [ -z "$old" ] || python3 -c "import sys; sys.exit(0 if ${line%% *} < ${old%% *} else 1)"; then
        best[$t]=$line
      fi
    done
  done
  base=""
  for t in $THREADS; do
    read -r ms ns team fact tri xb trials <<<"${best[$t]}"
    [ -n "$base" ] || base=$ms
    printf '%-24s %7s %10.1f %9.0f %8.2f %5s %8.2f %8.2f %8.2f %7s\n' "$c" "$t" "$ms" "$ns" \
      "$(python3 -c "print($base / $ms)")" "$team" "$fact" "$tri" "$xb" "$trials"
  done
  unset best
done
echo "$(uptime)"
if [ "${EXAMPLES:-1}" = 1 ]; then
  stop_load
  busy=()
  REPS=$REPS bench/examples_speed.sh "$BUILD"
fi
