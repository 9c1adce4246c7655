#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: first the unit tests
# under AddressSanitizer and UndefinedBehaviorSanitizer, then a brief fuzz run,
# then the full suite (unit and end to end) on the normal build, then the
# Windows-only files' tests, cross-built and run under wine64.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
jobs=$(nproc)

cmake -S . -B build/asan -G Ninja -DTELV_SANITIZE=ON -DTELV_BUILD_APP=OFF -DTELV_BUILD_BENCH=OFF
cmake --build build/asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build/asan --output-on-failure -j "$jobs" -L unit

# A short run of each parser of outside input; a log is shown only on failure.
# Each line: target, seed folder (or -), dictionary (or -).
fuzz_targets=(
  "url_fuzz fuzz/url_seeds fuzz/url.dict"
  "handover_fuzz fuzz/handover_seeds -"
  "deep_link_fuzz fuzz/deep_link_seeds -"
  "download_name_fuzz - -"
  "manifest_fuzz fuzz/manifest_seeds -"
  "minisign_fuzz fuzz/minisign_seeds -"
  "page_commands_fuzz fuzz/page_command_seeds fuzz/page_commands.dict"
)
CC=clang-14 CXX=clang++-14 cmake -S . -B build/fuzz -G Ninja -DTELV_FUZZ=ON \
  -DTELV_BUILD_APP=OFF -DTELV_BUILD_TESTS=OFF -DTELV_BUILD_BENCH=OFF
for entry in "${fuzz_targets[@]}"; do
  read -r target seeds dict <<<"$entry"
  cmake --build build/fuzz -j "$jobs" --target "$target"
  corpus=build/fuzz/corpus/$target
  mkdir -p "$corpus"
  args=("$corpus")
  [[ $seeds == - ]] || args+=("$seeds")
  [[ $dict == - ]] || args+=("-dict=$dict")
  if ! "build/fuzz/fuzz/$target" "${args[@]}" -max_len=4096 -max_total_time=15 \
    -artifact_prefix="build/fuzz/$target-" >"build/fuzz/$target.log" 2>&1; then
    tail -n 40 "build/fuzz/$target.log"
    exit 1
  fi
  echo "$target: $(grep -o 'Done [0-9]* runs' "build/fuzz/$target.log"), no failure"
done

cmake -S . -B build/release -G Ninja
cmake --build build/release -j "$jobs"
ctest --test-dir build/release --output-on-failure -j "$jobs"

# The wine prefix lives in the build folder; its first start takes a while.
cmake -S . -B build/windows -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
cmake --build build/windows -j "$jobs"
ctest --test-dir build/windows --output-on-failure
