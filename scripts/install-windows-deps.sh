#!/usr/bin/env bash
# Installs what the Windows cross-build and its tests under Wine need, only
# when something is missing: the cross-build's tools
# (install-windows-build-deps.sh), the 64-bit Wine, GoogleTest's sources,
# script(1) for pseudo-terminals and tmux (Ctrl+C pressed in brax.exe's
# console, the console's scrolling). Run as root.
set -euo pipefail
bash "$(dirname "$0")/install-windows-build-deps.sh"
missing=()
# Debian's wine64 puts its loader and server in /usr/lib/wine, not on PATH.
{ [ -x /usr/lib/wine/wine64 ] && [ -x /usr/lib/wine/wineserver64 ]; } || missing+=(wine64)
[ -f /usr/src/googletest/CMakeLists.txt ] || missing+=(googletest)
command -v script >/dev/null || missing+=(bsdutils)
command -v tmux >/dev/null || missing+=(tmux)
bash "$(dirname "$0")/apt-install.sh" ${missing[@]+"${missing[@]}"}
