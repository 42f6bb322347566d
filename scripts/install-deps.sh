#!/usr/bin/env bash
# Installs the Debian 12 packages that building strokeseg needs, then the npm
# packages of chart/web/package-lock.json (the chart library that the build
# embeds into strokeseg). Runs apt-get as root, or through sudo for another
# user; does nothing when everything is already there.
#
#   install-deps.sh [--for demo|test]
#
# --for demo: what building the libraries and the tool needs (the demo
# preset, as scripts/demo.sh builds it): the compiler, CMake, Ninja, CLI11
# and npm. --for test (the default): everything else too, for every preset
# and its tests: GoogleTest, Wine, MinGW-w64, Chromium, clang, Python (with
# pybind11 for the package's compiled extension) and
# the rest. Recommended packages come along: Wine and Chromium are tested
# with them.
set -euo pipefail

purpose=test
if [ "${1:-}" = "--for" ] && [ -n "${2:-}" ]; then
  purpose=$2
elif [ $# -gt 0 ]; then
  echo "usage: install-deps.sh [--for demo|test]" >&2
  exit 2
fi

demo_packages=(build-essential cmake ninja-build libcli11-dev)
test_packages=(
  pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev time
  g++-mingw-w64-i686 g++-mingw-w64-x86-64 wine wine64
  chromium fonts-dejavu-core libexpat1-dev
  nlohmann-json3-dev
  clang libclang-rt-14-dev llvm clang-format
  python3 python3-dev python3-numpy python3-pandas python3-pytest python3-matplotlib pybind11-dev
  python3-venv python3-setuptools python3-wheel
)
case $purpose in
  demo) packages=("${demo_packages[@]}"); foreign_i386=() ;;
  test) packages=("${demo_packages[@]}" "${test_packages[@]}"); foreign_i386=(wine32:i386) ;;
  *) echo "install-deps.sh: --for demo or --for test, not $purpose" >&2; exit 2 ;;
esac
# Debian's npm brings Node.js along; a Node.js from elsewhere that has its
# own npm is kept (Debian's npm would conflict with it).
command -v npm >/dev/null || packages+=(npm)

missing=()
for p in "${packages[@]}" "${foreign_i386[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  as_root=()
  [ "$(id -u)" -eq 0 ] || as_root=(sudo)
  if [ ${#foreign_i386[@]} -gt 0 ] && ! dpkg --print-foreign-architectures | grep -qx i386; then
    "${as_root[@]}" dpkg --add-architecture i386
  fi
  "${as_root[@]}" apt-get update
  DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y "${missing[@]}"
fi

# Exactly the versions and checksums of the lock file, without running any
# package's install scripts; again only when the lock file differs from the
# one installed last.
chart_web="$(cd "$(dirname "$0")/../chart/web" && pwd)"
installed_lock="$chart_web/node_modules/.installed-package-lock.json"
if ! cmp -s "$chart_web/package-lock.json" "$installed_lock"; then
  (cd "$chart_web" && npm ci --ignore-scripts --no-audit --no-fund --loglevel=error)
  cp "$chart_web/package-lock.json" "$installed_lock"
fi
