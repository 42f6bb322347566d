#!/usr/bin/env bash
# Installs the Debian 12 packages that building and testing strokeseg needs.
# Runs apt-get as root, or through sudo for another user; does nothing when
# every package is already there. Recommended packages come along: Wine and
# Chromium are tested with them.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev time
  g++-mingw-w64-i686 wine
  chromium fonts-dejavu-core libexpat1-dev
  libcli11-dev nlohmann-json3-dev
  clang libclang-rt-14-dev llvm
  python3 python3-numpy python3-pandas python3-pytest python3-matplotlib
  python3-venv python3-setuptools python3-wheel
)
foreign_i386=(wine32:i386)

missing=()
for p in "${packages[@]}" "${foreign_i386[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)
if [ ${#foreign_i386[@]} -gt 0 ] && ! dpkg --print-foreign-architectures | grep -qx i386; then
  "${as_root[@]}" dpkg --add-architecture i386
fi
"${as_root[@]}" apt-get update
DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y "${missing[@]}"
