#!/usr/bin/env bash
# Runs every fuzz target of a KAV_FUZZ build for a fixed time each and prints its execution count.
#   scripts/run_fuzz.sh [seconds per target] [build folder] [extra libFuzzer options...]
# FUZZ_JOBS targets run side by side (default: the processor count), each for the full time on
# a process of its own, so that every target gets the same run on a machine of any size.
# New inputs found go to a work copy of the seed corpus, never into fuzz/corpus. A finding fails
# the script with the target's report and the input saved in the work folder (crash-*,
# timeout-*, oom-*): that input becomes a regression test of the reader.
set -euo pipefail
cd "$(dirname "$0")/.."
SECONDS_PER_TARGET=${1:-30}
BUILD=${2:-build-fuzz}
shift $(($# > 2 ? 2 : $#))
JOBS=${FUZZ_JOBS:-$(nproc)}
WORK=$BUILD/fuzz-work
mkdir -p "$WORK"

# One target: its line (or its finding's report) in $WORK/NAME.result, its status in NAME.status.
run_one() {
  local exe=$1 name=${1##*/fuzz_}
  local corpus=$WORK/$name log=$WORK/$name.log
  mkdir -p "$corpus"
  [ -d "fuzz/corpus/$name" ] && cp -n fuzz/corpus/"$name"/* "$corpus"/ 2>/dev/null || true
  if (cd "$WORK" && "../$(basename "$exe")" -max_total_time="$SECONDS_PER_TARGET" -timeout=10 \
        -rss_limit_mb=2048 -print_final_stats=1 "${@:2}" "$name") >"$log" 2>&1; then
    local runs
    runs=$(grep -m1 'stat::number_of_executed_units' "$log" | awk '{print $2}')
    printf '%-16s %12s executions in %ss, no finding\n' "$name" "${runs:-?}" "$SECONDS_PER_TARGET" \
      >"$WORK/$name.result"
    echo 0 >"$WORK/$name.status"
  else
    { echo "fuzz target $name: FINDING (see $log)"; tail -40 "$log"; } >"$WORK/$name.result"
    echo 1 >"$WORK/$name.status"
  fi
}

targets=()
for exe in "$BUILD"/fuzz_*; do
  [ -f "$exe" ] && [ -x "$exe" ] || continue
  targets+=("$exe")
  rm -f "$WORK/${exe##*/fuzz_}.status"
  while [ "$(jobs -rp | wc -l)" -ge "$JOBS" ]; do wait -n || true; done
  run_one "$exe" "$@" &
done
wait

status=0
for exe in "${targets[@]}"; do
  name=${exe##*/fuzz_}
  cat "$WORK/$name.result" 2>/dev/null || echo "fuzz target $name: no result"
  [ "$(cat "$WORK/$name.status" 2>/dev/null)" = 0 ] || status=1
done
exit $status
