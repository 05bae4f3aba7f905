#!/usr/bin/env bash
# Console benchmark: converts a generated list of about 100,000 lines (or
# of MEGABYTES MB) with a terminal (a tmux pane, 80x25) and without one (the
# transcript), taking turns, and prints the median elapsed time of each.
# With BRAX_BEFORE naming another build of brax, that build takes its turns
# in both ways too. Usage: [BRAX_BEFORE=path/to/brax] bench/console_run.sh [RUNS [MEGABYTES]]
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-5}
. bench/prepare_run.sh
socket="$work/tmux.sock"
trap 'tmux -S "$socket" kill-server 2>/dev/null || true; rm -rf "$work"' EXIT
# About 61 bytes a line: 100,000 lines.
bytes=6100000
[ -n "${2:-}" ] && bytes=$(($2 * 1024 * 1024))
mawk -v bytes="$bytes" -f bench/generate_list.awk >"$work/LIST.3D"
lines=$(wc -l <"$work/LIST.3D")
builds=(.)
if [ -n "${BRAX_BEFORE:-}" ]; then
  # Its own folder, so that it reads a BRAX.CFG beside it.
  mkdir "$work/before"
  cp "$BRAX_BEFORE" "$work/before/brax"
  cp "$work/BRAX.CFG" "$work/LIST.3D" "$work/before/"
  builds+=(before)
fi

median() { sort -n | sed -n "$(((runs + 1) / 2))p"; }

without_terminal() {
  (cd "$work/$1" && setsid bash -c "TIMEFORMAT=%3R; time ./brax >/dev/null" </dev/null 2>&1 | tail -n 1)
}

# In a shell in a pane of its own: brax runs there on a real terminal.
with_terminal() {
  rm -f "$work/$1/time.$2"
  tmux -S "$socket" send-keys "cd '$work/$1' && bash -c 'TIMEFORMAT=%3R; time ./brax' 2>time.$2" Enter
  local i=0
  while [ ! -s "$work/$1/time.$2" ]; do
    i=$((i + 1))
    if [ $i -gt 6000 ]; then echo "console_run.sh: run $2 did not end within 10 minutes" >&2; exit 1; fi
    sleep 0.1
  done
  cat "$work/$1/time.$2"
}

env -u TMUX tmux -f /dev/null -S "$socket" new-session -d -x 80 -y 25 "sh"
declare -A without=() with=()
for i in $(seq "$runs"); do
  for b in "${builds[@]}"; do
    rm -f "$work/$b/LIST.4D"
    sync
    without[$b]+="$(without_terminal "$b") "
    rm -f "$work/$b/LIST.4D"
    sync
    with[$b]+="$(with_terminal "$b" "$i") "
  done
done

printf 'list of %s lines, median of %s runs\n' "$lines" "$runs"
for b in "${builds[@]}"; do
  [ "$b" = before ] && echo "BRAX_BEFORE:"
  printf '  without terminal (transcript)  %ss\n' "$(printf '%s\n' ${without[$b]} | median)"
  printf '  in a terminal (tmux 80x25)     %ss\n' "$(printf '%s\n' ${with[$b]} | median)"
done
