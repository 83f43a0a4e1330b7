#!/usr/bin/env bash
# Runs every example (or those named) at one thread and at the thread count its control file
# asks for, side by side: the two runs of each repetition follow each other, so that both see the
# same load. Prints the minimum wall time of each, their ratio, the median of the repetitions'
# ratios (each repetition's two runs saw the same moment of the machine) with the least and the
# greatest of them, and the load average.
#   bench/examples_speed.sh [build folder] [example ...]
# Environment:
#   REPS=3   repetitions of each run; the minimum counts (the machine may be shared)
#   PIN=     a core list for taskset (for example 0-1); empty: no pinning
# Each run works in a scratch copy of the example's folder; the one-thread copy has its
# NUM_THREADS card set to 1 (the card holds the thread count over OMP_NUM_THREADS).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${1:-build}
shift $(($# > 0 ? 1 : 0))
NAMES=("$@")
[ ${#NAMES[@]} -gt 0 ] || NAMES=($(ls examples))
REPS=${REPS:-3}
KAV2D=$(realpath "$BUILD/kav2d")
[ -x "$KAV2D" ] || { echo "examples_speed.sh: $KAV2D not built" >&2; exit 1; }
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
run() {  # run folder cards: prints the wall time in seconds
  local t0 t1
  t0=$(date +%s.%N)
  if [ -n "${PIN:-}" ]; then
    (cd "$1" && taskset -c "$PIN" "$KAV2D" "$2" </dev/null >/dev/null 2>&1)
  else
    (cd "$1" && "$KAV2D" "$2" </dev/null >/dev/null 2>&1)
  fi
  t1=$(date +%s.%N)
  python3 -c "print($t1 - $t0)"
}
echo "$(uptime)"
printf '%-14s %8s %10s %10s %8s %8s %15s\n' example threads 1-thread-s default-s ratio median \
  ratio-range
for ex in "${NAMES[@]}"; do
  cards=$(ls examples/"$ex"/*.kvcards | head -1)
  [ -n "$cards" ] || continue
  name=$(basename "$cards")
  threads=$(awk '$1 == "NUM_THREADS" {print $2}' "$cards")
  best1=""
  bestd=""
  ratios=""
  for _ in $(seq "$REPS"); do
    for mode in one default; do
      rm -rf "$WORK/$mode"
      cp -r "examples/$ex" "$WORK/$mode"
      if [ "$mode" = one ]; then
        sed -i 's/^NUM_THREADS .*/NUM_THREADS 1/' "$WORK/$mode/$name"
        grep -q '^NUM_THREADS' "$WORK/$mode/$name" ||
          sed -i 's/^END_PARAMETERS/NUM_THREADS 1\nEND_PARAMETERS/' "$WORK/$mode/$name"
      fi
      s=$(run "$WORK/$mode" "$name")
      if [ "$mode" = one ]; then
        best1=$(python3 -c "print(min(x for x in [$s, ${best1:-1e99}]))")
        s1=$s
      else
        bestd=$(python3 -c "print(min(x for x in [$s, ${bestd:-1e99}]))")
        ratios="$ratios $(python3 -c "print($s / $s1)")"
      fi
    done
  done
  read -r med lo hi < <(python3 -c "
import statistics
r = [float(x) for x in '$ratios'.split()]
print(statistics.median(r), min(r), max(r))")
  printf '%-14s %8s %10.3f %10.3f %8.3f %8.3f %7.3f-%-7.3f\n' "$ex" "${threads:-1}" "$best1" \
    "$bestd" "$(python3 -c "print($bestd / $best1)")" "$med" "$lo" "$hi"
done
echo "$(uptime)"
