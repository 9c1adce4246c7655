#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: first the unit tests
# under AddressSanitizer and UndefinedBehaviorSanitizer, then the full suite
# (unit and end to end) on the normal build. Ends with CTest's summary.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
jobs=$(nproc)

cmake -S . -B build/asan -G Ninja -DTELV_SANITIZE=ON -DTELV_BUILD_APP=OFF -DTELV_BUILD_BENCH=OFF
cmake --build build/asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build/asan --output-on-failure -j "$jobs" -L unit

cmake -S . -B build/release -G Ninja
cmake --build build/release -j "$jobs"
ctest --test-dir build/release --output-on-failure -j "$jobs"
