#!/usr/bin/env bash
# Whole-run benchmark: brax against cat, dd handing the bytes over 256 at a
# time (without and with a final fsync), dd as a durable copy in 64 KiB
# blocks (what brax does to a list it replaces: write it, sync it) and an
# awk conversion of the same list, for a list of about 50 MB and one ten
# times smaller. Prints median seconds of several runs and each command's
# peak memory. With BRAX_BEFORE naming another build of brax, that build
# takes its turns beside this one (a before/after comparison in one run).
# Usage: [BRAX_BEFORE=path/to/brax] bench/whole_run.sh [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-5}
. bench/prepare_run.sh
trap 'rm -rf "$work"' EXIT

labels=("brax" "cat" "dd ibs=64k obs=256" "dd ibs=64k obs=256 conv=fsync" "dd bs=64k conv=fsync" "mawk")
commands=(
  "setsid ./brax"
  "cat LIST.3D >out.cat"
  "dd if=LIST.3D of=out.dd ibs=64k obs=256 status=none"
  "dd if=LIST.3D of=out.dd ibs=64k obs=256 conv=fsync status=none"
  "dd if=LIST.3D of=out.dd bs=64k conv=fsync status=none"
  "mawk -f '$PWD/bench/convert_list.awk' LIST.3D >out.awk"
)
if [ -n "${BRAX_BEFORE:-}" ]; then
  # Its own folder, so that both read a BRAX.CFG beside them and convert the same list.
  mkdir "$work/before"
  cp "$BRAX_BEFORE" "$work/before/brax"
  cp "$work/BRAX.CFG" "$work/before/"
  labels+=("brax (BRAX_BEFORE)")
  commands+=("cd before && setsid ./brax")
fi

# Runs every command `runs` times, taking turns so that a machine whose speed
# drifts treats them alike. Prints per command the median elapsed seconds and
# the largest peak resident size in KiB.
measure() {
  local i c seconds peak
  local -a times peaks
  for i in $(seq "$runs"); do
    for c in "${!commands[@]}"; do
      rm -f "$work/LIST.4D" "$work/before/LIST.4D" "$work/out.cat" "$work/out.awk" "$work/out.dd"
      sync  # no command waits for the dirty pages of the one before
      # Elapsed time to the millisecond from the shell (GNU time's own %e
      # gives hundredths); GNU time gives the peak memory.
      seconds=$(cd "$work" && {
        TIMEFORMAT=%3R
        time /usr/bin/time -f '%M' -o "$work/peak" sh -c "${commands[$c]}" >/dev/null 2>&1 </dev/null
      } 2>&1)
      peak=$(tail -n 1 "$work/peak")
      times[$c]+="$seconds "
      [ "$peak" -gt "${peaks[$c]:-0}" ] && peaks[$c]=$peak
    done
  done
  for c in "${!commands[@]}"; do
    printf '%s %s\n' "$(printf '%s\n' ${times[$c]} | sort -n | sed -n "$(((runs + 1) / 2))p")" "${peaks[$c]}"
  done
}

for megabytes in 50 5; do
  mawk -v bytes=$((megabytes * 1024 * 1024)) -f bench/generate_list.awk >"$work/LIST.3D"
  [ -d "$work/before" ] && cp "$work/LIST.3D" "$work/before/LIST.3D"
  size=$(stat -c %s "$work/LIST.3D")
  lines=$(wc -l <"$work/LIST.3D")
  # Check once that the awk reference writes what brax writes.
  (cd "$work" && setsid ./brax >/dev/null </dev/null)
  mawk -f bench/convert_list.awk "$work/LIST.3D" >"$work/out.awk"
  cmp -s "$work/LIST.4D" "$work/out.awk" || { echo "awk reference differs from brax" >&2; exit 1; }

  printf 'list %s bytes, %s lines (median of %s runs)\n' "$size" "$lines" "$runs"
  c=0
  medians=()
  while read -r seconds kilobytes; do
    printf '  %-30s %7ss  peak %6s KiB\n' "${labels[$c]}" "$seconds" "$kilobytes"
    medians[$c]=$seconds
    c=$((c + 1))
  done < <(measure)
  # brax against the figures it is held to: mawk, dd handing over 256 bytes
  # at a time, and the durable copy.
  awk -v brax="${medians[0]}" -v obs="${medians[2]}" -v durable="${medians[4]}" -v awk="${medians[5]}" \
    'BEGIN { printf "  brax is %.2f x mawk, %.2f x dd obs=256, %.2f x the durable copy\n", brax / awk, brax / obs, brax / durable }'
done
