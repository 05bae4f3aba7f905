#!/usr/bin/env bash
# brax.exe under Wine, the 64-bit and the 32-bit one (each in a Wine prefix
# of its width), against the Linux build on the same machine, on lists of
# 200,000 and 2,000,000 lines: each whole run, and the same run over a
# list of one line (start-up: Wine's above all), whose time is taken off to
# give the time the list itself costs. brax.exe runs with the console on a
# pseudo-terminal and, as a second figure, with standard output redirected
# to a file (the console then found through CONOUT$); the Linux build runs
# without a terminal. Then the console calls a list of about 100,000 lines
# costs. Wine gives a program a console only on a terminal, so brax.exe runs
# under script(1); without any console it makes no console call and ends at
# once with status 1.
# The 32-bit exe's list cost over the 64-bit one's follows.
# Usage: bench/wine_run.sh [RUNS]   (cross-builds into build-bench-win64 and
# build-bench-win32 first: trees of its own, so the test trees keep their
# tests)
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-9}
build=build-bench-win64
build32=build-bench-win32
bash scripts/install-deps.sh windows
for tree in "$build:x86_64" "$build32:i686"; do
  cmake -S . -B "${tree%:*}" -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-${tree#*:}.cmake" -DCMAKE_BUILD_TYPE=Release \
    -DBRAX_TESTS=OFF -DBRAX_BENCH=OFF >/dev/null
  cmake --build "${tree%:*}" -j "$(nproc)" --target brax >/dev/null
done
. bench/prepare_run.sh
cp "$build/brax.exe" "$work/"
cp "$build32/brax.exe" "$work/brax32.exe"
# A server for each prefix; the 64-bit one's environment stays current.
source scripts/wine-env.sh "$build32"
prefix32=$WINEPREFIX wine32=$BRAX_WINE
stop32() { WINEPREFIX=$prefix32 brax_wine_stop; }
source scripts/wine-env.sh "$build"
trap 'brax_wine_stop; stop32; rm -rf "$work"' EXIT

median() { sort -n | sed -n "$(((runs + 1) / 2))p"; }

in_console() { printf 'script -qec %q /dev/null' "$BRAX_WINE brax.exe $1"; }
in_console32() { printf 'WINEPREFIX=%q WINEARCH=win32 script -qec %q /dev/null' "$prefix32" "$wine32 brax32.exe $1"; }
commands=(
  "$(in_console "")"
  "$(in_console ">out.txt")"
  "$(in_console32 "")"
  "$(in_console32 ">out.txt")"
  "setsid ./brax"
)
labels=("brax.exe under Wine, console" "brax.exe under Wine, redirected" "32-bit brax.exe, console"
  "32-bit brax.exe, redirected" "brax (Linux), no terminal")

# A folder per list: `big` gets the list measured, `one` a list of one line.
for folder in big one; do
  mkdir "$work/$folder"
  cp "$work/brax.exe" "$work/brax32.exe" "$work/brax" "$work/BRAX.CFG" "$work/$folder/"
done
printf 'Zone,2,Europe,Bonn,K,-Unpublished-,300,\r\n' >"$work/one/LIST.3D"

# Milliseconds of one command in a folder.
elapsed_ms() {
  local start end
  rm -f "$work/$2/LIST.4D"
  sync
  start=$(date +%s%N)
  (cd "$work/$2" && bash -c "$1" >/dev/null 2>&1 </dev/null) || true
  end=$(date +%s%N)
  echo $(((end - start) / 1000000))
}

for lines in 200000 2000000; do
  # The generated lists average 55.7 bytes a line.
  mawk -v bytes=$((lines * 557 / 10)) -f bench/generate_list.awk >"$work/big/LIST.3D"
  # The list's cost is taken run by run (the whole run less the start-up
  # measured right after it), then the median of those: start-up moves by
  # tens of milliseconds over a minute on a busy machine.
  declare -A whole=() once=() costs=()
  for _ in $(seq "$runs"); do
    for c in "${!commands[@]}"; do
      w=$(elapsed_ms "${commands[$c]}" big)
      o=$(elapsed_ms "${commands[$c]}" one)
      whole[$c]+="$w " once[$c]+="$o " costs[$c]+="$((w - o)) "
    done
  done
  printf 'list of %s lines, %s bytes, median ms of %s runs: whole run, start-up (a list of one line), the list (whole run less start-up, run by run)\n' \
    "$(wc -l <"$work/big/LIST.3D")" "$(stat -c %s "$work/big/LIST.3D")" "$runs"
  declare -A cost=()
  for c in "${!commands[@]}"; do
    w=$(printf '%s\n' ${whole[$c]} | median)
    o=$(printf '%s\n' ${once[$c]} | median)
    cost[$c]=$(printf '%s\n' ${costs[$c]} | median)
    printf '  %-34s %6s %6s %6s\n' "${labels[$c]}" "$w" "$o" "${cost[$c]}"
  done
  for c in 0 1; do
    printf '  32-bit over 64-bit, %-13s %s\n' "${labels[$c]##*, }:" \
      "$(mawk -v a="${cost[$((c + 2))]}" -v b="${cost[$c]}" 'BEGIN { if (b > 0) printf "%.2f x", a / b; else print "-" }')"
  done
done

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
