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

# Runs "$@" `runs` times in $work, prints the median elapsed seconds and
# the largest peak resident size in KiB.
measure() {
  local times=() peak=0 line
  for _ in $(seq "$runs"); do
    rm -f "$work/LIST.4D" "$work/out.cat" "$work/out.awk" "$work/out.dd"
    line=$(cd "$work" && /usr/bin/time -f '%e %M' "$@" 2>&1 >/dev/null </dev/null | tail -n 1)
    times+=("${line% *}")
    [ "${line#* }" -gt "$peak" ] && peak=${line#* }
  done
  printf '%s %s\n' "$(printf '%s\n' "${times[@]}" | sort -n | sed -n "$(((runs + 1) / 2))p")" "$peak"
}

for megabytes in 50 5; do
  mawk -v bytes=$((megabytes * 1024 * 1024)) -f bench/generate_list.awk >"$work/LIST.3D"
  size=$(stat -c %s "$work/LIST.3D")
  lines=$(wc -l <"$work/LIST.3D")
  # Check once that the awk reference writes what brax writes.
  (cd "$work" && setsid ./brax >/dev/null </dev/null)
  mawk -f bench/convert_list.awk "$work/LIST.3D" >"$work/out.awk"
  cmp -s "$work/LIST.4D" "$work/out.awk" || { echo "awk reference differs from brax" >&2; exit 1; }

  read -r brax_s brax_kb < <(measure setsid ./brax)
  read -r cat_s _ < <(measure sh -c 'cat LIST.3D >out.cat')
  read -r dd_s _ < <(measure sh -c 'dd if=LIST.3D of=out.dd ibs=64k obs=256 status=none')
  read -r awk_s _ < <(measure sh -c "mawk -f '$PWD/bench/convert_list.awk' LIST.3D >out.awk")
  printf 'list %s bytes, %s lines (median of %s runs)\n' "$size" "$lines" "$runs"
  printf '  brax  %6ss  peak %s KiB\n  cat   %6ss\n  dd    %6ss  (ibs=64k obs=256)\n  mawk  %6ss\n' \
    "$brax_s" "$brax_kb" "$cat_s" "$dd_s" "$awk_s"
done
