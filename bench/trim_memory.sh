#!/usr/bin/env bash
# What a continuation's trim of its text files costs: the inlet example with the Tecplot files
# runs 2 hours with a hot-start file at 1 hour, then continues from that file to 2 hours twice,
# once on its own history and once on the history grown to about MB megabytes of zones earlier
# than the hot-start time (copies of its first zone, which the trim keeps). Prints, for each
# continuation, the history's size, the peak resident memory of the run (/usr/bin/time -v), the
# peak extra disk of the case folder during the run (its files' blocks, sampled every 5 ms, less
# those before the run) and the wall time. The trim cuts the later zone (2 hours) off either
# history.
#   bench/trim_memory.sh [build folder] [MB]
# Build main's code in a folder of its own (git worktree) to compare before and after.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${1:-build}
MB=${2:-300}
KAV2D=$(realpath "$BUILD/kav2d")
[ -x "$KAV2D" ] || { echo "trim_memory.sh: $KAV2D not built" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "trim_memory.sh: /usr/bin/time is needed" >&2; exit 1; }
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
first="$WORK/first"
mkdir "$first"
cp examples/inlet/inlet.cart examples/inlet/inlet_sea.bid "$first/"
cards() {  # the example's cards without their run length and thread count, then "$@" lines
  grep -v -E '^(SIMULATION_DURATION|NUM_THREADS|END_PARAMETERS)' examples/inlet/inlet.kvcards
  printf '%s\n' "GLOBAL_TECPLOT_FILES ON" "SIMULATION_DURATION 2 hrs" "$@" "END_PARAMETERS"
}
cards "HOT_START_TIME 1 hrs" > "$first/inlet.kvcards"
(cd "$first" && "$KAV2D" inlet.kvcards </dev/null >/dev/null 2>&1)
cards "INITIAL_CONDITION_FILE Hot_Start.h5" > "$first/inlet.kvcards"
for case in plain grown; do
  cp -r "$first" "$WORK/$case"
done
# Copies of the first zone (time 0) before the history's zones, up to MB megabytes.
python3 - "$WORK/grown/inlet_tecplot.his" "$MB" <<'EOF'
import sys
path, mb = sys.argv[1], float(sys.argv[2])
text = open(path, 'rb').read()
second = text.find(b' title=', 1)
zone = text[:second]
copies = max(0, int(mb * 1e6 / len(zone)) - text.count(b' title='))
with open(path, 'wb') as f:
    for _ in range(copies):
        f.write(zone)
    f.write(text)
EOF
# The peak of the folder's blocks while the process `pid` runs, in bytes.
sample_disk() {
  python3 - "$1" "$2" <<'EOF'
import os, sys, time
folder, pid = sys.argv[1], int(sys.argv[2])
def used():
    total = 0
    for e in os.scandir(folder):
        try:
            total += e.stat(follow_symlinks=False).st_blocks * 512
        except FileNotFoundError:
            pass
    return total
peak = used()
while True:
    try:
        os.kill(pid, 0)
    except ProcessLookupError:
        break
    peak = max(peak, used())
    time.sleep(0.005)
print(max(peak, used()))
EOF
}
printf '%-6s %12s %14s %16s %8s\n' history size-MB peak-RSS-MB peak-extra-disk-MB wall-s
for case in plain grown; do
  dir="$WORK/$case"
  size=$(stat -c %s "$dir/inlet_tecplot.his")
  before=$(python3 -c "import os,sys; print(sum(e.stat().st_blocks*512 for e in os.scandir(sys.argv[1])))" "$dir")
  t0=$(date +%s.%N)
  (cd "$dir" && exec /usr/bin/time -v -o "$WORK/$case.time" "$KAV2D" inlet.kvcards \
    </dev/null >"$WORK/$case.screen" 2>&1) &
  pid=$!
  peak=$(sample_disk "$dir" "$pid")
  wait "$pid" || { echo "trim_memory.sh: the $case continuation failed" >&2; exit 1; }
  t1=$(date +%s.%N)
  rss=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$WORK/$case.time")
  python3 -c "import sys; s,r,p,b,t0,t1=map(float,sys.argv[2:]); print('%-6s %12.1f %14.1f %16.1f %8.2f' % (sys.argv[1], s/1e6, r/1024, max(0.0,(p-b)/1e6), t1-t0))" \
    "$case" "$size" "$rss" "$peak" "$before" "$t0" "$t1"
done
