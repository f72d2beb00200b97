#!/usr/bin/env bash
# Sets up LUMORA and runs every test; the exit code is the result.
set -euo pipefail
cd "$(dirname "$0")"
LUMORA_WITH_TEST_TOOLS=1 bash scripts/setup.sh
export QT_QPA_PLATFORM=offscreen
cd build
ctest --output-on-failure -j"$(nproc 2>/dev/null || echo 2)" --timeout 600 "$@"
