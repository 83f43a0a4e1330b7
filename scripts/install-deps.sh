#!/usr/bin/env bash
# Installs, through apt-get, only the packages that this machine is missing.
set -euo pipefail

packages=(
  g++ cmake make ninja-build pkg-config
  libhdf5-dev hdf5-tools libaec-dev zlib1g-dev
  libgctp-dev libfmt-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  proj-bin python3-h5py python3-xarray  # the results guide's snippets are run by a test
  xtide-data tcd-utils  # published tidal tables that the tides tests compare against
  clang-14 clang libclang-rt-14-dev libomp-14-dev  # fuzz targets (libFuzzer) and ThreadSanitizer
  lld  # links the sanitizer and fuzz builds in a third of the time
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
