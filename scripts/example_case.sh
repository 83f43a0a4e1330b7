#!/usr/bin/env bash
# The control file that `make run EXAMPLE=...` runs: EXAMPLE may be a case's name (basin), its
# folder (examples/basin) or a control file (examples/basin/basin.kvcards).
set -euo pipefail
want=${1:-inlet}
for dir in "$want" "examples/$want"; do
  if [ -d "$dir" ]; then
    shopt -s nullglob
    cases=("$dir"/*.kvcards)
    if [ ${#cases[@]} -eq 1 ]; then
      echo "${cases[0]}"
      exit 0
    fi
    echo "EXAMPLE=$want: the folder $dir holds ${#cases[@]} control files (*.kvcards); name one" >&2
    exit 1
  fi
done
if [ -f "$want" ]; then
  echo "$want"
  exit 0
fi
echo "EXAMPLE=$want: no such case, folder or control file. The bundled cases:" \
  "$(cd examples && ls -d */ | tr -d / | tr '\n' ' ')" >&2
exit 1
