#!/usr/bin/env bash
# CI as a machine of two cores runs it: .ci/run in a fresh clone of HEAD (what a submission
# holds: committed work only), pinned to two processors, then each stage's wall time.
#   CORES=0,1   the processors to pin to (taskset's list); other work may use the rest
#   KEEP=1      keep the clone and its builds (printed at the end)
# The compiler cache of a developer's shell is left out, as CI has none.
set -uo pipefail
cores=${CORES:-0,1}
top=$(git -C "$(dirname "$0")/.." rev-parse --show-toplevel)
work=$(mktemp -d "${TMPDIR:-/tmp}/kav-ci-small.XXXXXX")
git clone -q "$top" "$work/repo"
cd "$work/repo" || exit 1
echo "ci_small: $(git rev-parse --short HEAD) in $work/repo on processors $cores"
unset CMAKE_CXX_COMPILER_LAUNCHER CMAKE_C_COMPILER_LAUNCHER
CI=true taskset -c "$cores" bash .ci/run </dev/null 2>&1 | tee "$work/ci.log"
status=${PIPESTATUS[0]}
echo
echo "ci_small: stages on processors $cores (status $status)"
grep '^ci stage:' "$work/ci.log" | sed 's/^ci stage: /  /'
if [ "${KEEP:-0}" = 1 ]; then echo "ci_small: kept $work"; else rm -rf "$work"; fi
exit "$status"
