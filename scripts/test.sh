#!/usr/bin/env bash
# Builds brax and runs every test. Usage: scripts/test.sh [BUILD_DIR [CMAKE_ARGS...]]
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${1:-build}
shift || true
bash scripts/install-deps.sh test
cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=Release -DBRAX_WERROR=ON -DBRAX_TESTS=ON -DBRAX_WINDOWS_BUILD_DIR= "$@" >/dev/null
cmake --build "$build_dir" -j "$(nproc)"
ctest --test-dir "$build_dir" --output-on-failure -j "$(nproc)"
