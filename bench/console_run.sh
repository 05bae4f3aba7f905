#!/usr/bin/env bash
# Console benchmark: converts a generated list of about 100,000 lines once
# with a terminal (a tmux pane, 80x25) and once without (the transcript),
# and prints the median elapsed time of each. Usage: bench/console_run.sh [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-5}
. bench/prepare_run.sh
socket="$work/tmux.sock"
trap 'tmux -S "$socket" kill-server 2>/dev/null || true; rm -rf "$work"' EXIT
# About 61 bytes a line: 100,000 lines.
mawk -v bytes=6100000 -f bench/generate_list.awk >"$work/LIST.3D"
lines=$(wc -l <"$work/LIST.3D")

median() { sort -n | sed -n "$(((runs + 1) / 2))p"; }

without_terminal() {
  for _ in $(seq "$runs"); do
    rm -f "$work/LIST.4D"
    (cd "$work" && setsid bash -c "TIMEFORMAT=%3R; time ./brax >/dev/null" </dev/null 2>&1 | tail -n 1)
  done | median
}

with_terminal() {
  # A shell in a pane of its own; brax runs there on a real terminal.
  env -u TMUX tmux -f /dev/null -S "$socket" new-session -d -x 80 -y 25 "sh"
  for i in $(seq "$runs"); do
    rm -f "$work/LIST.4D" "$work/time.$i"
    tmux -S "$socket" send-keys "cd '$work' && bash -c 'TIMEFORMAT=%3R; time ./brax' 2>time.$i" Enter
    while [ ! -s "$work/time.$i" ]; do sleep 0.1; done
    cat "$work/time.$i"
  done | median
}

printf 'list of %s lines, median of %s runs\n' "$lines" "$runs"
printf '  without terminal (transcript)  %ss\n' "$(without_terminal)"
printf '  in a terminal (tmux 80x25)     %ss\n' "$(with_terminal)"
