#!/usr/bin/env bash
# Everything the Linux side can use: the build, the tests and the
# benchmarks. Each set-up command installs only its own part
# (install-build-deps.sh, install-test-deps.sh, install-bench-deps.sh,
# install-package-deps.sh, install-windows-deps.sh).
set -euo pipefail
bash "$(dirname "$0")/install-test-deps.sh"
bash "$(dirname "$0")/install-bench-deps.sh"
