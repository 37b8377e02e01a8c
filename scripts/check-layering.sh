#!/usr/bin/env bash
# Checks that every room of src/ includes only the rooms beneath it, and that
# libcurl is seen by src/http alone. Prints each include that breaks the rule.
set -euo pipefail
cd "$(dirname "$0")/.."

# room: the rooms it may include besides itself
declare -A allowed=(
  [base]=""
  [stats]=""
  [report]="base"
  [http]="base"
  [search]="http base"
  [phrases]="report stats base"
  [chains]="report stats search http base"
  [publish]="search http base"
  [cli]="chains phrases publish search http report stats base"
)

status=0
for dir in src/*/; do
  room=$(basename "$dir")
  if [ -z "${allowed[$room]+set}" ]; then
    echo "src/$room is not a known room: add it to scripts/check-layering.sh" >&2
    status=1
    continue
  fi
  ok="$room ${allowed[$room]}"
  while IFS= read -r hit; do
    target=$(sed -E 's/.*#include "([a-z_]+)\/.*/\1/' <<<"$hit")
    [ -d "src/$target" ] || continue  # tests/ helpers such as support/
    if [[ " $ok " != *" $target "* ]]; then
      echo "$hit: $room may not include $target" >&2
      status=1
    fi
  done < <(grep -rnE '#include "[a-z_]+/' "$dir" || true)
done
if grep -rn '#include <curl/' src | grep -v '^src/http/'; then
  echo "only src/http may include libcurl" >&2
  status=1
fi
[ "$status" -eq 0 ] && echo "layering: every include points down"
exit "$status"
