#!/usr/bin/env bash
# Builds the packages into packages/: brax_VERSION_ARCH.deb and
# brax-VERSION-ARCH.tar.gz from a Linux build, brax-VERSION-win64.zip and
# brax-VERSION-win32.zip from the 64-bit and 32-bit Windows cross-builds;
# checks the .deb with lintian. linux-cross makes the .deb and .tar.gz for
# arm64, armhf and i386 with Debian's cross compilers (cmake/linux-*.cmake),
# each checked the same way.
#
# Usage: scripts/package.sh [linux|linux-cross|windows|all]
# BRAX_PACKAGE_BUILD_DIR (default build-package; the cross-builds add
# -ARCH), BRAX_PACKAGE_WINDOWS_BUILD_DIR (default build-windows-package) and
# BRAX_PACKAGE_WINDOWS32_BUILD_DIR (default build-windows32-package) name the
# build trees. BRAX_CROSS_ARCHES (default "arm64 armhf i386") chooses the
# cross-builds. A new tree is configured for a release without tests; an
# existing one keeps its settings, except that the Linux tree is always set
# to the prefix /usr, so the packaged brax reads /etc/brax/BRAX.CFG.
set -euo pipefail
cd "$(dirname "$0")/.."
what=${1:-all}
linux_dir=${BRAX_PACKAGE_BUILD_DIR:-build-package}
windows_dir=${BRAX_PACKAGE_WINDOWS_BUILD_DIR:-build-windows-package}
windows32_dir=${BRAX_PACKAGE_WINDOWS32_BUILD_DIR:-build-windows32-package}
mkdir -p packages
out=$PWD/packages

# Configures a new tree for a release without tests, and an existing one
# with the settings given.
configure() {
  local dir=$1
  shift
  if [ ! -f "$dir/CMakeCache.txt" ]; then
    cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release -DBRAX_TESTS=OFF -DBRAX_BENCH=OFF "$@" >/dev/null
  elif [ $# -gt 0 ]; then
    cmake -S . -B "$dir" "$@" >/dev/null
  fi
  cmake --build "$dir" -j "$(nproc)"
}

# The .deb and .tar.gz of one Linux tree. Errors and warnings fail the
# package, and so do the pedantic hardening tags; other notes are shown.
package_linux() {
  local dir=$1 arch=$2
  (cd "$dir" && cpack -G DEB -B "$out" >/dev/null && cpack -G TGZ -B "$out" >/dev/null)
  rm -rf "$out/_CPack_Packages"
  local deb
  deb=$(ls "$out"/brax_*_"$arch".deb)
  lintian --pedantic --fail-on error,warning --tag-display-limit 0 "$deb" | tee "$out/lintian-$arch.txt"
  if grep -E '^[A-Z]: brax.*: hardening-' "$out/lintian-$arch.txt"; then
    echo "package.sh: lintian reports missing hardening in $deb" >&2
    exit 1
  fi
  echo "package.sh: $deb"
}

if [ "$what" = linux ] || [ "$what" = all ]; then
  bash scripts/install-deps.sh package
  configure "$linux_dir" -DCMAKE_INSTALL_PREFIX=/usr
  package_linux "$linux_dir" "$(dpkg --print-architecture)"
  ls "$out"/brax-*.tar.gz
fi

if [ "$what" = linux-cross ] || [ "$what" = all ]; then
  bash scripts/install-deps.sh package linux-cross
  declare -A toolchain=([arm64]=linux-aarch64 [armhf]=linux-armhf [i386]=linux-i686)
  for arch in ${BRAX_CROSS_ARCHES:-arm64 armhf i386}; do
    [ -n "${toolchain[$arch]:-}" ] || { echo "package.sh: no cross-build for '$arch'" >&2; exit 2; }
    configure "$linux_dir-$arch" -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/${toolchain[$arch]}.cmake" \
      -DCMAKE_INSTALL_PREFIX=/usr
    package_linux "$linux_dir-$arch" "$arch"
  done
  ls "$out"/brax-*.tar.gz
fi

if [ "$what" = windows ] || [ "$what" = all ]; then
  bash scripts/install-deps.sh windows-build
  configure "$windows_dir" -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-x86_64.cmake"
  configure "$windows32_dir" -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-i686.cmake"
  for dir in "$windows_dir" "$windows32_dir"; do
    (cd "$dir" && cpack -G ZIP -B "$out" >/dev/null)
    rm -rf "$out/_CPack_Packages"
  done
  ls "$out"/brax-*-win64.zip "$out"/brax-*-win32.zip
fi
