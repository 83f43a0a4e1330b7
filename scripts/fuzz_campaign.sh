#!/usr/bin/env bash
# A long fuzzing campaign: every target of a KAV_FUZZ build runs until it has executed a given
# number of inputs (10 million by default), several processes at a time. A slow target is split
# into parts that run side by side on one corpus; their counts add up.
#   scripts/fuzz_campaign.sh [executions] [build folder] [parallel processes] [slow targets...]
# Long campaigns are best run on a build with KAV_FUZZ_SANITIZERS=undefined, several times faster
# than the address-sanitized one that CI runs briefly. The result, one line per target with its
# total executions, goes to <build>/campaign/summary.txt; a finding stops its part with the
# input saved as <build>/campaign/<target>/crash-* (or timeout-*, oom-*).
# FUZZ_FLAGS adds libFuzzer options to every part: "-entropic=0" doubles the rate of the targets
# that run the wave model, whose time otherwise goes largely to the fuzzer's feature bookkeeping.
set -uo pipefail
cd "$(dirname "$0")/.."
RUNS=${1:-10000000}
BUILD=${2:-build-fuzz}
PAR=${3:-$(nproc)}
shift $(($# > 3 ? 3 : $#))
SLOW=" ${*:-cards grid_h5 nest_parent_grid sed_bound} "
PARTS=4
WORK=$BUILD/campaign
mkdir -p "$WORK"
units=()
for exe in "$BUILD"/fuzz_*; do
  [ -f "$exe" ] && [ -x "$exe" ] || continue
  name=${exe##*/fuzz_}
  mkdir -p "$WORK/$name/corpus"
  [ -d "fuzz/corpus/$name" ] && cp -n fuzz/corpus/"$name"/* "$WORK/$name/corpus"/ 2>/dev/null
  if [[ $SLOW == *" $name "* ]]; then
    for p in $(seq 1 $PARTS); do units+=("0 $name $p $(((RUNS + PARTS - 1) / PARTS))"); done
  else
    units+=("1 $name 1 $RUNS")
  fi
done
run_unit() {
  local name=$2 part=$3 runs=$4 dir=$WORK/$2
  if (cd "$dir" && nice -n 19 "../../fuzz_$name" -runs="$runs" -timeout=10 -rss_limit_mb=2048 \
        ${FUZZ_FLAGS:-} -print_final_stats=1 -seed="$part$RANDOM" -artifact_prefix=./ corpus) >"$dir/part$part.log" 2>&1
  then echo "$name part $part: $(grep -m1 stat::number_of_executed_units "$dir/part$part.log" | awk '{print $2}') executions"
  else echo "$name part $part: FINDING (see $dir/part$part.log)"; fi
}
export -f run_unit
export WORK FUZZ_FLAGS
# Slow targets' parts first, so that they do not finish last alone.
printf '%s\n' "${units[@]}" | sort -k1,1n -s | xargs -P "$PAR" -L1 bash -c 'run_unit "$@"' _ \
  | tee "$WORK/parts.txt"
{
  for d in "$WORK"/*/; do
    name=$(basename "$d")
    total=$(cat "$d"/part*.log 2>/dev/null | grep stat::number_of_executed_units | awk '{s+=$2} END {print s+0}')
    findings=$(ls "$d" | grep -c -E '^(crash|timeout|oom|leak)-' || true)
    printf '%-22s %12s executions  %s finding(s)\n' "$name" "$total" "$findings"
  done
} | tee "$WORK/summary.txt"
