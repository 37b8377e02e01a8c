#!/usr/bin/env bash
# Configures and builds search-vocab in build/ (or $BUILD_DIR). Extra
# arguments go to CMake; with $TARGET set, only that target is built (for
# example TARGET=search-vocab).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release "$@" >/dev/null
cmake --build "$build" ${TARGET:+--target "$TARGET"}
