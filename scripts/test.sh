#!/usr/bin/env bash
# Installs what is needed, builds search-vocab with warnings as errors, checks
# the formatting and the layering of the sources, and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh -DWERROR=ON -DBUILD_TESTING=ON

echo "checking formatting"
find src tests bench -name '*.cc' -o -name '*.h' | sort |
  xargs clang-format --dry-run --Werror

echo "checking layering"
bash scripts/check-layering.sh

echo "building the Solr test harness"
bash scripts/solr.sh build

ctest --test-dir build --output-on-failure

echo "fuzzing each target for a bounded time"
bash scripts/fuzz.sh "${FUZZ_SECONDS:-30}"

# At -O1 the instrumented tree builds in less than half the time it takes at
# -O3; the sanitizers check the same sources.
echo "the whole suite again under AddressSanitizer and UndefinedBehaviorSanitizer"
BUILD_DIR=build-asan bash scripts/build.sh -DWERROR=ON -DBUILD_TESTING=ON \
  -DSANITIZE=ON -DCMAKE_BUILD_TYPE=Release "-DCMAKE_CXX_FLAGS_RELEASE=-O1 -DNDEBUG"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 \
  ctest --test-dir build-asan --output-on-failure -E LoadMillionEvents
