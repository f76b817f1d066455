#!/usr/bin/env bash
# Installs, with apt, whatever the build and the tests need and this machine lacks.
set -euo pipefail
packages=(g++ cmake ninja-build python3 libgtest-dev libgmock-dev libbenchmark-dev libcli11-dev clang-format pkgconf lld
          python3-dev pybind11-dev python3-pybind11 python3-pytest python3-venv python3-setuptools python3-wheel)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
$sudo apt-get update -q
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
