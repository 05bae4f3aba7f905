#!/usr/bin/env bash
# brax.exe under Wine: the whole run on a list of about 50 MB, against the
# Linux build on the same list, and the console calls a list of about
# 100,000 lines costs with standard output on the console and redirected
# (the console then found through CONOUT$). Wine gives a program a console
# only on a terminal, so brax.exe runs under script(1); without any console
# it makes no console call and ends at once with status 1.
# Usage: bench/wine_run.sh [RUNS]   (cross-builds into build-windows first)
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-5}
build=build-windows
bash scripts/install-windows-deps.sh
cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-x86_64.cmake" -DCMAKE_BUILD_TYPE=Release \
  -DBRAX_TESTS=OFF -DBRAX_BENCH=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target brax >/dev/null
. bench/prepare_run.sh
cp "$build/brax.exe" "$work/"
trap 'brax_wine_stop; rm -rf "$work"' EXIT
source scripts/wine-env.sh "$build"

median() { sort -n | sed -n "$(((runs + 1) / 2))p"; }

# Elapsed seconds of one command in the work folder, `runs` times.
timed() {
  for _ in $(seq "$runs"); do
    rm -f "$work/LIST.4D"
    (cd "$work" && bash -c "TIMEFORMAT=%3R; time $1 >/dev/null 2>&1" </dev/null 2>&1 | tail -n 1)
  done | median
}

in_console() { printf 'script -qec %q /dev/null' "$BRAX_WINE brax.exe $1"; }

mawk -v bytes=$((50 * 1024 * 1024)) -f bench/generate_list.awk >"$work/LIST.3D"
printf 'list %s bytes, %s lines, median of %s runs\n' "$(stat -c %s "$work/LIST.3D")" "$(wc -l <"$work/LIST.3D")" "$runs"
printf '  brax.exe under Wine, console      %ss\n' "$(timed "$(in_console "")")"
printf '  brax (Linux), no terminal         %ss\n' "$(timed "setsid ./brax")"

# Wine traces every console call of its kernelbase on the console channel;
# its A calls pass through the W ones.
mawk -v bytes=6100000 -f bench/generate_list.awk >"$work/LIST.3D"
count_calls() {
  rm -f "$work/LIST.4D" "$work/trace.txt"
  (cd "$work" && WINEDEBUG=trace+console script -qec "$BRAX_WINE brax.exe $1 2>trace.txt" /dev/null >/dev/null)
  for call in WriteConsoleOutput ScrollConsoleScreenBuffer SetConsoleCursorPosition; do
    printf ' %s %s' "$call" "$(grep -cE ":console:${call}[AW]? " "$work/trace.txt" || true)"
  done
  echo
}
printf 'console calls for a list of %s lines\n' "$(wc -l <"$work/LIST.3D")"
printf '  standard output on the console:%s\n' "$(count_calls "")"
printf '  standard output redirected:%s\n' "$(count_calls ">out.txt")"
