#!/usr/bin/env bash
# Installs what the benchmarks in bench/ need, only when something is
# missing: Google Benchmark, mawk (the awk conversion they compare against),
# GNU time (peak memory) and tmux (the terminal run). Run as root.
set -euo pipefail
bash "$(dirname "$0")/install-build-deps.sh"
missing=()
[ -f /usr/include/benchmark/benchmark.h ] || missing+=(libbenchmark-dev)
command -v mawk >/dev/null || missing+=(mawk)
[ -x /usr/bin/time ] || missing+=(time)
command -v tmux >/dev/null || missing+=(tmux)
bash "$(dirname "$0")/apt-install.sh" ${missing[@]+"${missing[@]}"}
