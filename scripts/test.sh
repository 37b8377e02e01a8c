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
if grep -rn '#include "cli/' src/phrases; then
  echo "src/phrases must not depend on src/cli" >&2
  exit 1
fi

ctest --test-dir build --output-on-failure
