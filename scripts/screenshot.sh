#!/usr/bin/env bash
# Takes a picture of a --report page as a browser shows it, with headless
# Chromium (Debian's chromium, from scripts/install-deps.sh):
#   bash scripts/screenshot.sh out/report.html docs/report.png [WIDTH,HEIGHT]
# The README's docs/report.png is made this way from scripts/demo.sh's
# out/report.html.
set -euo pipefail
if [ $# -lt 2 ]; then
  echo "usage: $0 REPORT.html PICTURE.png [WIDTH,HEIGHT]" >&2
  exit 2
fi
page=$(realpath "$1")
picture=$(realpath -m "$2")
size=${3:-1000,1500}
profile=$(mktemp -d)
trap 'rm -rf "$profile"' EXIT
# Root needs --no-sandbox; the page loads nothing from elsewhere, so no host
# is resolved; a fresh profile and a time limit keep the run self-contained.
timeout 60 chromium --headless --no-sandbox --disable-gpu --no-first-run \
  --user-data-dir="$profile" --host-resolver-rules='MAP * ~NOTFOUND' \
  --hide-scrollbars --window-size="$size" --screenshot="$picture" \
  "file://$page" >/dev/null 2>&1
[ -s "$picture" ] || { echo "$0: no picture was taken of $page" >&2; exit 1; }
echo "$picture"
