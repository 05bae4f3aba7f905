#!/usr/bin/env bash
# Cross-builds brax and its tests for 64-bit Windows and runs the tests under
# Wine. Usage: scripts/test-windows.sh [BUILD_DIR [CMAKE_ARGS...]]
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${1:-build-windows}
shift || true
bash scripts/install-deps.sh windows
cmake -S . -B "$build_dir" -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DBRAX_WERROR=ON -DBRAX_TESTS=ON -DBRAX_BENCH=OFF "$@" >/dev/null
cmake --build "$build_dir" -j "$(nproc)"
# One wineserver for the whole run, stopped however the run ends.
trap 'if declare -F brax_wine_stop >/dev/null; then brax_wine_stop; fi' EXIT
source scripts/wine-env.sh "$build_dir"
ctest --test-dir "$build_dir" --output-on-failure -j "$(nproc)"

# brax.exe end to end, driven from a Linux build that also gives the bytes
# the Windows build must match.
linux_dir=${BRAX_LINUX_BUILD_DIR:-build}
cmake -S . -B "$linux_dir" -DCMAKE_BUILD_TYPE=Release -DBRAX_WERROR=ON -DBRAX_TESTS=ON \
  -DBRAX_WINDOWS_BUILD_DIR="$PWD/$build_dir" >/dev/null
cmake --build "$linux_dir" -j "$(nproc)" --target brax brax_wine_tests
ctest --test-dir "$linux_dir" -L wine --output-on-failure

# The same, with brax.exe behaving as on Windows XP: a test build whose
# run-time lookups of the calls Vista brought find nothing, so the unit
# tests, the Wine end-to-end and safety tests and the fault sweep run the
# paths XP takes (about two minutes here, building included).
xp_dir=${BRAX_XP_BUILD_DIR:-$build_dir-xp}
cmake -S . -B "$xp_dir" -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DBRAX_WERROR=ON -DBRAX_TESTS=ON -DBRAX_BENCH=OFF \
  -DBRAX_PRETEND_OLD_WINDOWS=ON "$@" >/dev/null
cmake --build "$xp_dir" -j "$(nproc)"
brax_wine_stop
source scripts/wine-env.sh "$xp_dir"
ctest --test-dir "$xp_dir" --output-on-failure -j "$(nproc)"
BRAX_WINDOWS_BUILD_DIR="$PWD/$xp_dir" ctest --test-dir "$linux_dir" -L wine --output-on-failure
