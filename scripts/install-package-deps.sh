#!/usr/bin/env bash
# Installs what building and checking the packages needs, only when something
# is missing: the build tools, dpkg-shlibdeps for the .deb's dependencies,
# lintian to check the .deb, mandoc to check the manual page, file (CPack
# finds the binaries with it) and unzip to look into the .zip. Run as root.
set -euo pipefail
bash "$(dirname "$0")/install-build-deps.sh"
missing=()
command -v dpkg-shlibdeps >/dev/null || missing+=(dpkg-dev)
command -v lintian >/dev/null || missing+=(lintian)
command -v mandoc >/dev/null || missing+=(mandoc)
command -v file >/dev/null || missing+=(file)
command -v unzip >/dev/null || missing+=(unzip)
bash "$(dirname "$0")/apt-install.sh" ${missing[@]+"${missing[@]}"}
