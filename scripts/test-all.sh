#!/usr/bin/env bash
# Builds and runs every test: the Linux build's unit and end-to-end tests,
# then the 64-bit and the 32-bit Windows builds' under Wine (brax.exe end to
# end against the Linux build's bytes). Installs what is missing.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/test.sh build
bash scripts/test-windows.sh build-windows
