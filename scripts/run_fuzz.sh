#!/usr/bin/env bash
# Runs every fuzz target of a KAV_FUZZ build for a fixed time each and prints its execution count.
#   scripts/run_fuzz.sh [seconds per target] [build folder] [extra libFuzzer options...]
# New inputs found go to a work copy of the seed corpus, never into fuzz/corpus. A finding stops
# the script with the target's report and the input saved in the work folder (crash-*,
# timeout-*, oom-*): that input becomes a regression test of the reader.
set -euo pipefail
cd "$(dirname "$0")/.."
SECONDS_PER_TARGET=${1:-30}
BUILD=${2:-build-fuzz}
shift $(($# > 2 ? 2 : $#))
WORK=$BUILD/fuzz-work
mkdir -p "$WORK"
status=0
for exe in "$BUILD"/fuzz_*; do
  [ -f "$exe" ] && [ -x "$exe" ] || continue
  name=${exe##*/fuzz_}
  corpus=$WORK/$name
  mkdir -p "$corpus"
  [ -d "fuzz/corpus/$name" ] && cp -n fuzz/corpus/"$name"/* "$corpus"/ 2>/dev/null || true
  log=$WORK/$name.log
  if (cd "$WORK" && "../$(basename "$exe")" -max_total_time="$SECONDS_PER_TARGET" -timeout=10 \
        -rss_limit_mb=2048 -print_final_stats=1 "$@" "$name") >"$log" 2>&1; then
    runs=$(grep -m1 'stat::number_of_executed_units' "$log" | awk '{print $2}')
    printf '%-16s %12s executions in %ss, no finding\n' "$name" "${runs:-?}" "$SECONDS_PER_TARGET"
  else
    echo "fuzz target $name: FINDING (see $log)"
    tail -40 "$log"
    status=1
  fi
done
exit $status
