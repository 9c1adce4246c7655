#!/usr/bin/env bash
# Installs what is missing, builds telv and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake -S . -B build/run -G Ninja -DTELV_BUILD_TESTS=OFF -DTELV_BUILD_BENCH=OFF
cmake --build build/run -j "$(nproc)" --target telv
exec build/run/src/telv "$@"
