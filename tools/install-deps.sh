#!/usr/bin/env bash
# Installs what building and testing ZARK needs on a Debian machine, only the
# packages that are missing. Usage: tools/install-deps.sh [extra packages...]
set -euo pipefail
packages=(cmake g++ make libgtest-dev libbenchmark-dev python3 "$@")
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq "${missing[@]}"
fi
