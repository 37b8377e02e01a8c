#!/usr/bin/env bash
# scripts/solr.sh build, as a user runs it: its output is plain text, with no
# terminal escape sequences (Debian's Maven prints colour resets even in
# batch mode), and a failing Maven still fails the script.
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(mktemp)
trap 'rm -f "$out"' EXIT

bash scripts/solr.sh build >"$out" 2>&1
if grep -q $'\x1b' "$out"; then
  echo "scripts/solr.sh build printed escape sequences:" >&2
  cat -v "$out" >&2
  exit 1
fi

# A Maven that fails must fail the build step, through the filter.
fake=$(mktemp -d)
trap 'rm -rf "$out" "$fake"' EXIT
printf '#!/bin/sh\nprintf "\\033[0mbroken\\n"; exit 3\n' >"$fake/mvn"
chmod +x "$fake/mvn"
if PATH="$fake:$PATH" bash scripts/solr.sh build >"$out" 2>&1; then
  echo "scripts/solr.sh build succeeded although Maven failed" >&2
  exit 1
fi
grep -qx 'broken' "$out"
