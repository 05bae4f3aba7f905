#!/usr/bin/env bash
# Builds brax and runs it on the shipped example in a scratch folder, then
# shows the 4D list and the log it wrote.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j "$(nproc)" --target brax >/dev/null
rm -rf demo-run
mkdir demo-run
cp build/brax examples/BRAX.CFG examples/pnt24.360 demo-run/
(cd demo-run && ./brax)
echo
echo "--- demo-run/PNT24_4D.TXT (the 4D list; CR LF shown as line ends, ^Z is the final 0x1A) ---"
sed -e 's/\r$//' -e 's/\x1a/^Z/' demo-run/PNT24_4D.TXT
echo
echo "--- demo-run/BRAX.LOG ---"
sed -e 's/\r$//' demo-run/BRAX.LOG
