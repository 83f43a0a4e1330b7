#!/usr/bin/env bash
# Runs the flow step at 1, 2, 4 and 8 threads and prints its time and the speed-ups.
#   bench/speedup.sh [build folder] [case ...]
# Cases are flow-step benchmarks of bench_flow_step with their size: BM_FlowStep/200,
# BM_FlowStep/500, BM_FlowStepOpen/500, BM_FlowStepMesh/200000 (the default: all four).
# Environment:
#   REPS=3       repetitions of each run; the minimum counts (the machine may be shared)
#   THREADS="1 2 4 8"
#   LOAD=1       keeps every core busy with another process (a plain busy loop per core) while
#                the steps run, to see the steps on a loaded machine
# The benchmark takes the program's wait policy (passive unless the environment sets one):
# GOMP_SPINCOUNT=300000 gives the OpenMP runtime's default spinning waits. Each step takes the
# cores that other work leaves it; OMP_DYNAMIC=false keeps the thread count asked for.
# Columns: milliseconds per step (minimum), the speed-up over the first thread count, the share
# of the solves' factorisation and triangular solves, and the step's time over the bandwidth
# bound of its bytes.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${1:-build}
shift $(($# > 0 ? 1 : 0))
CASES=("$@")
[ ${#CASES[@]} -gt 0 ] ||
  CASES=(BM_FlowStep/200 BM_FlowStep/500 BM_FlowStepOpen/500 BM_FlowStepMesh/200000)
REPS=${REPS:-3}
THREADS=${THREADS:-"1 2 4 8"}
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
  "(empty: the program's default, passive); LOAD=${LOAD:-0}"
printf '%-24s %7s %10s %8s %8s %8s %8s\n' case threads ms/step speed-up factor trisolve x-bound
for c in "${CASES[@]}"; do
  base=""
  for t in $THREADS; do
    json=$("$EXE" --benchmark_filter="^$c/$t/real_time\$" --benchmark_repetitions="$REPS" \
      --benchmark_format=json 2>/dev/null)
    read -r ms fact tri xb < <(python3 -c '
import json, sys
runs = [b for b in json.load(sys.stdin)["benchmarks"] if b.get("run_type") == "iteration"]
best = min(runs, key=lambda b: b["real_time"])
print(best["real_time"], best["factorisation"], best["triangular solves"], best["x bound"])
' <<<"$json")
    [ -n "$base" ] || base=$ms
    printf '%-24s %7s %10.1f %8.2f %8.2f %8.2f %8.2f\n' "$c" "$t" "$ms" \
      "$(python3 -c "print($base / $ms)")" "$fact" "$tri" "$xb"
  done
done
