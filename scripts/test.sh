#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test. Pass "asan" to run them under the
# address and undefined-behaviour sanitizers instead.
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${1:-default}"
scripts/install-deps.sh
cmake --preset "$preset"
cmake --build --preset "$preset"
ctest --preset "$preset" -j "$(nproc)"
