#!/usr/bin/env bash
# Whole-run benchmark: brax against cat, dd (256-byte writes, the floor set
# by brax's write hand-over) and an awk conversion of the same list, for a
# list of about 50 MB and one ten times smaller. Prints median seconds of
# several runs and brax's peak memory. Usage: bench/whole_run.sh [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-5}
. bench/prepare_run.sh
trap 'rm -rf "$work"' EXIT

commands=(
  "setsid ./brax"
  "cat LIST.3D >out.cat"
  "dd if=LIST.3D of=out.dd ibs=64k obs=256 status=none"
  "mawk -f '$PWD/bench/convert_list.awk' LIST.3D >out.awk"
)

# Runs every command `runs` times, taking turns so that a machine whose speed
# drifts treats them alike. Prints per command the median elapsed seconds and
# the largest peak resident size in KiB.
measure() {
  local i c line
  local -a times peaks
  for i in $(seq "$runs"); do
    for c in "${!commands[@]}"; do
      rm -f "$work/LIST.4D" "$work/out.cat" "$work/out.awk" "$work/out.dd"
      line=$(cd "$work" && /usr/bin/time -f '%e %M' sh -c "${commands[$c]}" 2>&1 >/dev/null </dev/null | tail -n 1)
      times[$c]+="${line% *} "
      [ "${line#* }" -gt "${peaks[$c]:-0}" ] && peaks[$c]=${line#* }
    done
  done
  for c in "${!commands[@]}"; do
    printf '%s %s\n' "$(printf '%s\n' ${times[$c]} | sort -n | sed -n "$(((runs + 1) / 2))p")" "${peaks[$c]}"
  done
}

for megabytes in 50 5; do
  mawk -v bytes=$((megabytes * 1024 * 1024)) -f bench/generate_list.awk >"$work/LIST.3D"
  size=$(stat -c %s "$work/LIST.3D")
  lines=$(wc -l <"$work/LIST.3D")
  # Check once that the awk reference writes what brax writes.
  (cd "$work" && setsid ./brax >/dev/null </dev/null)
  mawk -f bench/convert_list.awk "$work/LIST.3D" >"$work/out.awk"
  cmp -s "$work/LIST.4D" "$work/out.awk" || { echo "awk reference differs from brax" >&2; exit 1; }

  { read -r brax_s brax_kb; read -r cat_s _; read -r dd_s _; read -r awk_s _; } < <(measure)
  printf 'list %s bytes, %s lines (median of %s runs)\n' "$size" "$lines" "$runs"
  printf '  brax  %6ss  peak %s KiB\n  cat   %6ss\n  dd    %6ss  (ibs=64k obs=256)\n  mawk  %6ss\n' \
    "$brax_s" "$brax_kb" "$cat_s" "$dd_s" "$awk_s"
done
