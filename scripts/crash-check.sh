#!/usr/bin/env bash
# Explores what a power cut can leave while brax converts and replaces
# lists (docs/DEVELOPING.md, "Crash states"): builds the call recorder and
# the model, records each scenario's run, checks every state a cut after
# each call can leave, and runs brax on each of them. Prints per scenario
# and, last, "crash states: N checked, M lost"; fails when M > 0.
# Usage: scripts/crash-check.sh [--short] [BUILD_DIR]
# (BUILD_DIR: build when it is configured, else build-crash)
set -euo pipefail
cd "$(dirname "$0")/.."
form=()
build_dir=
for argument in "$@"; do
  case $argument in
    --short) form=(--short) ;;
    *) build_dir=$argument ;;
  esac
done
if [ -z "$build_dir" ]; then
  if [ -f build/CMakeCache.txt ]; then build_dir=build; else build_dir=build-crash; fi
fi
if [ ! -f "$build_dir/CMakeCache.txt" ]; then
  bash scripts/install-deps.sh test
  cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=Release -DBRAX_WERROR=ON -DBRAX_TESTS=ON >/dev/null
fi
cmake --build "$build_dir" -j "$(nproc)" --target crash_check >/dev/null
"$build_dir/tests/crash_check" "$build_dir/brax" "$build_dir/tests/libbrax_call_recorder.so" "${form[@]}" --next
