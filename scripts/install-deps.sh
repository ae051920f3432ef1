#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when any is
# missing and we run as root. Otherwise it only reports what is missing.
#
#   scripts/install-deps.sh             the build's and the tests' packages
#   scripts/install-deps.sh PACKAGE...  these packages instead
set -euo pipefail
packages=(cmake ninja-build g++ pkg-config libgtest-dev libgmock-dev libbenchmark-dev libvterm-dev clang dpkg-dev file man-db inetutils-telnet)
[ $# -gt 0 ] && packages=("$@")
missing=()
for p in "${packages[@]}"; do
    dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
if [ "$(id -u)" = 0 ]; then
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq "${missing[@]}" >/dev/null
else
    echo "missing Debian packages: ${missing[*]} (install them, or run this as root)" >&2
    exit 1
fi
