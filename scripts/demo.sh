#!/usr/bin/env bash
# Builds brax (in build-demo/, apart from the test build) and runs it on the
# shipped example in a scratch folder, through a link as a system's folder
# would hold it, then shows the 4D list and the log it wrote.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh build
cmake -S . -B build-demo -DCMAKE_BUILD_TYPE=Release -DBRAX_TESTS=OFF -DBRAX_BENCH=OFF >/dev/null
cmake --build build-demo -j "$(nproc)" --target brax >/dev/null
rm -rf demo-run
mkdir demo-run
cp examples/BRAX.CFG examples/pnt24.360 demo-run/
# brax reads BRAX.CFG from the folder of the path it is started by.
ln -s "$PWD/build-demo/brax" demo-run/brax
(cd demo-run && ./brax)
echo
echo "--- demo-run/pnt24_4d.txt (the 4D list; CR LF shown as line ends, ^Z is the final 0x1A) ---"
sed -e 's/\r$//' -e 's/\x1a/^Z/' demo-run/pnt24_4d.txt
echo
echo "--- demo-run/brax.log ---"
sed -e 's/\r$//' demo-run/brax.log
