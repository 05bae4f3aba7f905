#!/usr/bin/env bash
# Installs what building brax needs, only when something is missing: CMake,
# make and the C++ compiler. Run as root (or have them installed).
set -euo pipefail
missing=()
command -v cmake >/dev/null || missing+=(cmake)
command -v make >/dev/null || missing+=(make)
command -v g++ >/dev/null || missing+=(g++)
bash "$(dirname "$0")/apt-install.sh" ${missing[@]+"${missing[@]}"}
