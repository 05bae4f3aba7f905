#!/usr/bin/env bash
# Builds the packages into packages/: brax_VERSION_ARCH.deb and
# brax-VERSION-ARCH.tar.gz from a Linux build, brax-VERSION-win64.zip from the
# Windows cross-build; checks the .deb with lintian.
#
# Usage: scripts/package.sh [linux|windows|all]
# BRAX_PACKAGE_BUILD_DIR (default build-package) and
# BRAX_PACKAGE_WINDOWS_BUILD_DIR (default build-windows-package) name the
# build trees; an existing tree is built as it is configured, so the test
# trees (build, build-windows) serve without a rebuild.
set -euo pipefail
cd "$(dirname "$0")/.."
what=${1:-all}
linux_dir=${BRAX_PACKAGE_BUILD_DIR:-build-package}
windows_dir=${BRAX_PACKAGE_WINDOWS_BUILD_DIR:-build-windows-package}
mkdir -p packages
out=$PWD/packages

# Configures a new tree for a release without tests; leaves an existing one
# as it is.
configure() {
  local dir=$1
  shift
  if [ ! -f "$dir/CMakeCache.txt" ]; then
    cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release -DBRAX_TESTS=OFF -DBRAX_BENCH=OFF "$@" >/dev/null
  fi
  cmake --build "$dir" -j "$(nproc)"
}

if [ "$what" = linux ] || [ "$what" = all ]; then
  bash scripts/install-package-deps.sh
  configure "$linux_dir"
  (cd "$linux_dir" && cpack -G DEB -B "$out" >/dev/null && cpack -G TGZ -B "$out" >/dev/null)
  rm -rf "$out/_CPack_Packages"
  deb=$(ls "$out"/brax_*.deb)
  # Errors fail the package; warnings and notes are shown.
  lintian --fail-on error --tag-display-limit 0 "$deb"
  echo "package.sh: $deb"
  ls "$out"/brax-*.tar.gz
fi

if [ "$what" = windows ] || [ "$what" = all ]; then
  bash scripts/install-windows-build-deps.sh
  configure "$windows_dir" -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-x86_64.cmake"
  (cd "$windows_dir" && cpack -G ZIP -B "$out" >/dev/null)
  rm -rf "$out/_CPack_Packages"
  ls "$out"/brax-*-win64.zip
fi
