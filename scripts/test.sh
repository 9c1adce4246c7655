#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: first the unit tests
# under AddressSanitizer and UndefinedBehaviorSanitizer, then a brief fuzz run,
# then the full suite (unit and end to end) on the normal build. Ends with
# CTest's summary.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
jobs=$(nproc)

cmake -S . -B build/asan -G Ninja -DTELV_SANITIZE=ON -DTELV_BUILD_APP=OFF -DTELV_BUILD_BENCH=OFF
cmake --build build/asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build/asan --output-on-failure -j "$jobs" -L unit

# A short fuzz run of each parser of outside input; its log is shown only on failure.
CC=clang-14 CXX=clang++-14 cmake -S . -B build/fuzz -G Ninja -DTELV_FUZZ=ON \
  -DTELV_BUILD_APP=OFF -DTELV_BUILD_TESTS=OFF -DTELV_BUILD_BENCH=OFF
cmake --build build/fuzz -j "$jobs" --target url_fuzz
mkdir -p build/fuzz/corpus/url
if ! build/fuzz/fuzz/url_fuzz build/fuzz/corpus/url fuzz/url_seeds -dict=fuzz/url.dict -max_len=512 \
  -max_total_time=30 -artifact_prefix=build/fuzz/ >build/fuzz/url_fuzz.log 2>&1; then
  tail -n 40 build/fuzz/url_fuzz.log
  exit 1
fi
echo "url_fuzz: $(grep -o 'Done [0-9]* runs' build/fuzz/url_fuzz.log), no failure"

cmake -S . -B build/release -G Ninja
cmake --build build/release -j "$jobs"
ctest --test-dir build/release --output-on-failure -j "$jobs"
