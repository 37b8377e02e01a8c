#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for SECONDS (default
# 60), starting from the seeds in tests/fuzz/seeds. Every tests/fuzz/fuzz_NAME.cc
# is a target, with its seeds in tests/fuzz/seeds/NAME. Inputs that find a
# fault are left in build-fuzz/crashes/; add them to the seeds once fixed.
#
#   bash scripts/fuzz.sh [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
bash scripts/install-deps.sh clang-14 libclang-rt-14-dev
BUILD_DIR=build-fuzz bash scripts/build.sh -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++-14 -DBUILD_TESTING=OFF -DFUZZ=ON
mkdir -p build-fuzz/crashes
for source in tests/fuzz/fuzz_*.cc; do
  target=$(basename "$source" .cc)
  name=${target#fuzz_}
  corpus=build-fuzz/corpus/$name
  mkdir -p "$corpus"
  seeds=()
  [ -d "tests/fuzz/seeds/$name" ] && seeds=("tests/fuzz/seeds/$name")
  echo "fuzzing $name for $seconds s"
  "build-fuzz/bin/$target" -max_total_time="$seconds" -print_final_stats=1 \
    -artifact_prefix="build-fuzz/crashes/$name-" -max_len=4096 \
    "$corpus" "${seeds[@]}" 2>&1 | tail -n 4
done
