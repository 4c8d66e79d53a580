#!/usr/bin/env bash
# Installs what building ZARK and running its tests needs on a Debian machine,
# only the packages that are missing, without the packages they merely
# recommend. Usage: tools/install-deps.sh [extra packages...]
# The benchmarks need more: tools/install-deps.sh libbenchmark-dev python3 time
set -euo pipefail
packages=(cmake g++ make libgtest-dev "$@")
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
