#!/usr/bin/env bash
# Installs what cross-building brax.exe needs, only when something is
# missing: CMake, make and the MinGW-w64 compiler (posix threads) with its
# binutils. Run as root.
set -euo pipefail
missing=()
command -v cmake >/dev/null || missing+=(cmake)
command -v make >/dev/null || missing+=(make)
command -v x86_64-w64-mingw32-g++-posix >/dev/null || missing+=(g++-mingw-w64-x86-64-posix)
command -v x86_64-w64-mingw32-addr2line >/dev/null || missing+=(binutils-mingw-w64-x86-64)
bash "$(dirname "$0")/apt-install.sh" ${missing[@]+"${missing[@]}"}
