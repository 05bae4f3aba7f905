#!/usr/bin/env bash
# Explores what a power cut can leave while brax converts and replaces
# lists, on Linux and on Windows (brax.exe under Wine; docs/DEVELOPING.md,
# "Crash states"): builds the call recorders and the model, records each
# scenario's run, checks every state a cut after each call can leave, and
# runs brax on each of them. Prints per scenario and, last,
# "crash states: N checked, M lost" over both sides; fails when M > 0.
# Usage: scripts/crash-check.sh [--short] [BUILD_DIR [WINDOWS_BUILD_DIR]]
# (BUILD_DIR: build when it is configured, else build-crash; the Windows
# tree: build-windows)
set -euo pipefail
cd "$(dirname "$0")/.."
form=()
dirs=()
for argument in "$@"; do
  case $argument in
    --short) form=(--short) ;;
    *) dirs+=("$argument") ;;
  esac
done
build_dir=${dirs[0]:-}
windows_dir=${dirs[1]:-build-windows}
if [ -z "$build_dir" ]; then
  if [ -f build/CMakeCache.txt ]; then build_dir=build; else build_dir=build-crash; fi
fi
bash scripts/install-deps.sh test windows
if [ ! -f "$build_dir/CMakeCache.txt" ]; then
  cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=Release -DBRAX_WERROR=ON -DBRAX_TESTS=ON >/dev/null
fi
if [ ! -f "$windows_dir/CMakeCache.txt" ]; then
  cmake -S . -B "$windows_dir" -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-x86_64.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DBRAX_WERROR=ON -DBRAX_TESTS=ON -DBRAX_BENCH=OFF >/dev/null
fi
cmake --build "$build_dir" -j "$(nproc)" --target crash_check >/dev/null
cmake --build "$windows_dir" -j "$(nproc)" --target brax brax_record >/dev/null
# One wineserver for the whole check, stopped however it ends.
trap 'if declare -F brax_wine_stop >/dev/null; then brax_wine_stop; fi' EXIT
source scripts/wine-env.sh "$windows_dir"
"$build_dir/tests/crash_check" "${form[@]}" --next \
  --linux "$build_dir/brax" "$build_dir/tests/libbrax_call_recorder.so" \
  --windows "$BRAX_WINE" "$windows_dir/brax.exe" "$windows_dir/tests/brax_record.exe"
