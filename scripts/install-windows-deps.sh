#!/usr/bin/env bash
# Installs what the Windows cross-build and its tests under Wine need, only
# when something is missing: the MinGW-w64 compiler (posix threads), the 64-bit
# Wine, GoogleTest's sources, and script(1) for pseudo-terminals. Run as root.
set -euo pipefail
missing=()
command -v cmake >/dev/null || missing+=(cmake)
command -v make >/dev/null || missing+=(make)
command -v x86_64-w64-mingw32-g++-posix >/dev/null || missing+=(g++-mingw-w64-x86-64-posix)
command -v x86_64-w64-mingw32-addr2line >/dev/null || missing+=(binutils-mingw-w64-x86-64)
# Debian's wine64 puts its loader and server in /usr/lib/wine, not on PATH.
{ [ -x /usr/lib/wine/wine64 ] && [ -x /usr/lib/wine/wineserver64 ]; } || missing+=(wine64)
[ -f /usr/src/googletest/CMakeLists.txt ] || missing+=(googletest)
command -v script >/dev/null || missing+=(bsdutils)
if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update
  apt-get install -y --no-install-recommends "${missing[@]}"
fi
