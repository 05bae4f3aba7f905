#!/usr/bin/env bash
# Builds the libFuzzer targets (Clang, AddressSanitizer, UndefinedBehavior-
# Sanitizer) in build-fuzz and runs each for SECONDS, starting from its seeds
# in fuzz/corpus/<target>/ and the units it found before
# (build-fuzz/corpus/<target>/). Findings go to build-fuzz/crashes/<target>/.
# Prints per target the executions, the coverage (cov, ft) and the findings;
# fails when any target found something.
# Usage: scripts/fuzz.sh [SECONDS_PER_TARGET [TARGET...]]   (default 60, every target)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true
build=build-fuzz
targets=(line_reader_fuzz settings_fuzz line_conversion_fuzz screen_model_fuzz whole_run_fuzz)
[ $# -gt 0 ] && targets=("$@")

bash scripts/install-deps.sh fuzz
# libFuzzer itself comes with the compiler runtime of clang's own version.
if ! echo 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }' |
    clang++ -fsanitize=fuzzer -x c++ - -o /dev/null 2>/dev/null; then
  version=$(clang++ -dumpversion | cut -d. -f1)
  bash scripts/apt-install.sh "libclang-rt-${version}-dev"
fi

CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRAX_FUZZ=ON -DBRAX_WERROR=ON \
  -DBRAX_TESTS=OFF -DBRAX_BENCH=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target "${targets[@]}"

found=0
printf '%-22s %12s %8s %8s %9s\n' target executions cov ft findings
for target in "${targets[@]}"; do
  mkdir -p "$build/corpus/$target" "$build/crashes/$target" "$build/logs"
  log="$build/logs/$target.log"
  # New units go into the first folder; the seeds in the repository stay.
  "$build/fuzz/$target" -max_total_time="$seconds" -print_final_stats=1 -timeout=60 \
    -artifact_prefix="$build/crashes/$target/" "$build/corpus/$target" "fuzz/corpus/$target" >"$log" 2>&1 || true
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  cov=$(grep -o 'cov: [0-9]*' "$log" | tail -n 1 | cut -d' ' -f2)
  ft=$(grep -o 'ft: [0-9]*' "$log" | tail -n 1 | cut -d' ' -f2)
  findings=$(find "$build/crashes/$target" -type f | wc -l)
  printf '%-22s %12s %8s %8s %9s\n' "$target" "${runs:-?}" "${cov:-?}" "${ft:-?}" "$findings"
  if [ "$findings" -gt 0 ] || ! grep -q '^Done [0-9]* runs' "$log"; then
    found=1
    echo "  see $log and $build/crashes/$target/"
  fi
done
exit $found
