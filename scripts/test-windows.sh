#!/usr/bin/env bash
# Cross-builds brax and its tests for 64-bit and 32-bit Windows and runs the
# tests of each under Wine: the unit tests, then brax.exe end to end and the
# Win32 fault sweep, driven from a Linux build that also gives the bytes
# each Windows build must match.
# Usage: scripts/test-windows.sh [BUILD_DIR [CMAKE_ARGS...]]
# The 64-bit tree is BUILD_DIR (default build-windows), the 32-bit one
# BUILD_DIR32; BRAX_WINDOWS_WIDTHS="64" (or "32") tests one width alone. Then
# the tests of each width once more on a build that behaves as on Windows XP
# (BUILD_DIR-xp, BUILD_DIR32-xp).
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${1:-build-windows}
shift || true
widths=${BRAX_WINDOWS_WIDTHS:-64 32}
bash scripts/install-deps.sh windows

tree_of() { if [ "$1" = 32 ]; then echo "${build_dir}32"; else echo "$build_dir"; fi; }
toolchain_of() { if [ "$1" = 32 ]; then echo cmake/mingw-w64-i686.cmake; else echo cmake/mingw-w64-x86_64.cmake; fi; }

# One wineserver per tree at a time, stopped however the run ends.
trap 'if declare -F brax_wine_stop >/dev/null && [ -n "${WINESERVER:-}" ]; then brax_wine_stop; fi' EXIT

for width in $widths; do
  tree=$(tree_of "$width")
  cmake -S . -B "$tree" -DCMAKE_TOOLCHAIN_FILE="$PWD/$(toolchain_of "$width")" \
    -DCMAKE_BUILD_TYPE=Release -DBRAX_WERROR=ON -DBRAX_TESTS=ON -DBRAX_BENCH=OFF "$@" >/dev/null
  cmake --build "$tree" -j "$(nproc)"
  source scripts/wine-env.sh "$tree"
  ctest --test-dir "$tree" --output-on-failure -j "$(nproc)"
  brax_wine_stop
done

# brax.exe end to end, driven from a Linux build. It is built for the first
# tree; the environment points its tests at each tree in turn.
linux_dir=${BRAX_LINUX_BUILD_DIR:-build}
first_tree=$(tree_of "${widths%% *}")
cmake -S . -B "$linux_dir" -DCMAKE_BUILD_TYPE=Release -DBRAX_WERROR=ON -DBRAX_TESTS=ON \
  -DBRAX_WINDOWS_BUILD_DIR="$PWD/$first_tree" >/dev/null
cmake --build "$linux_dir" -j "$(nproc)" --target brax brax_wine_tests
for width in $widths; do
  tree=$(tree_of "$width")
  echo "test-windows.sh: brax.exe end to end, $width-bit ($tree)"
  source scripts/wine-env.sh "$tree"
  BRAX_WINDOWS_BUILD_DIR="$PWD/$tree" ctest --test-dir "$linux_dir" -L wine --output-on-failure
  brax_wine_stop
done

# The same, with brax.exe behaving as on Windows XP, each width (XP was
# mostly 32-bit): a test build whose run-time lookups of the calls Vista
# brought find nothing, so the unit tests, the Wine end-to-end and safety
# tests and the fault sweep run the paths XP takes (about two minutes a
# width here, building included).
for width in $widths; do
  xp_dir=$(tree_of "$width")-xp
  cmake -S . -B "$xp_dir" -DCMAKE_TOOLCHAIN_FILE="$PWD/$(toolchain_of "$width")" \
    -DCMAKE_BUILD_TYPE=Release -DBRAX_WERROR=ON -DBRAX_TESTS=ON -DBRAX_BENCH=OFF \
    -DBRAX_PRETEND_OLD_WINDOWS=ON "$@" >/dev/null
  cmake --build "$xp_dir" -j "$(nproc)"
  echo "test-windows.sh: brax.exe behaving as on Windows XP, $width-bit ($xp_dir)"
  source scripts/wine-env.sh "$xp_dir"
  ctest --test-dir "$xp_dir" --output-on-failure -j "$(nproc)"
  BRAX_WINDOWS_BUILD_DIR="$PWD/$xp_dir" ctest --test-dir "$linux_dir" -L wine --output-on-failure
  brax_wine_stop
done
