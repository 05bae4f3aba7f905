#!/usr/bin/env bash
# Installs what the build and the tests need, only when something is missing.
set -euo pipefail
missing=()
command -v cmake >/dev/null || missing+=(cmake)
command -v g++ >/dev/null || missing+=(g++)
[ -f /usr/include/gtest/gtest.h ] || missing+=(libgtest-dev)
[ -f /usr/include/benchmark/benchmark.h ] || missing+=(libbenchmark-dev)
command -v tmux >/dev/null || missing+=(tmux)
command -v mawk >/dev/null || missing+=(mawk)
command -v setsid >/dev/null || missing+=(util-linux)
[ -x /usr/bin/time ] || missing+=(time)
command -v addr2line >/dev/null || missing+=(binutils)
if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update
  apt-get install -y "${missing[@]}"
fi
