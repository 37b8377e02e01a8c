#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for SECONDS (default
# 60), starting from the seeds in tests/fuzz/seeds. Inputs that find a fault
# are left in build-fuzz/crashes/; add them to the seeds once fixed.
#
#   bash scripts/fuzz.sh [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
bash scripts/install-deps.sh clang-14 libclang-rt-14-dev
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++-14 -DBUILD_TESTING=OFF -DFUZZ=ON >/dev/null
cmake --build build-fuzz
mkdir -p build-fuzz/crashes
for target in clean tokenizer search_term json_writer redirect_cache result_page; do
  echo "fuzzing $target for $seconds s"
  corpus=build-fuzz/corpus/$target
  mkdir -p "$corpus"
  build-fuzz/bin/fuzz_$target -max_total_time="$seconds" -print_final_stats=1 \
    -artifact_prefix=build-fuzz/crashes/$target- -max_len=4096 \
    "$corpus" tests/fuzz/seeds/$target 2>&1 | tail -n 4
done
