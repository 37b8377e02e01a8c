#!/usr/bin/env bash
# Builds a plain-text corpus of real documentation prose from Debian's
# documentation packages: HTML manuals turned into text, Perl's POD manuals
# and the installed man pages rendered as text.
#
#   bash bench/make_corpus.sh [SIZE_MB] [OUTPUT]
#
# The corpus is cut at a line end near SIZE_MB megabytes (default 100). When
# the packages hold less text than asked for, the collected text is repeated.
set -euo pipefail
size_mb=${1:-100}
here=$(cd "$(dirname "$0")" && pwd)
out=${2:-$here/data/corpus-${size_mb}M.txt}
pool=$here/data/pool.txt

packages=(python3.11-doc postgresql-doc-15 perl-doc git-doc debian-reference-en
  developers-reference maint-guide debian-policy python-django-doc apache2-doc
  sqlite3-doc bash-doc man-db manpages manpages-dev groff-base)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  apt-get update -q
  DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

mkdir -p "$(dirname "$out")"
if [ ! -s "$pool" ]; then
  tmp=$pool.tmp
  : >"$tmp"
  for dir in /usr/share/doc/python3.11 /usr/share/doc/postgresql-doc-15 \
    /usr/share/doc/git /usr/share/doc/debian-reference-en \
    /usr/share/doc/developers-reference /usr/share/doc/maint-guide \
    /usr/share/doc/debian-policy /usr/share/doc/python-django-doc \
    /usr/share/apache2/default-site /usr/share/doc/apache2-doc \
    /usr/share/doc/sqlite3-doc /usr/share/doc/bash; do
    [ -d "$dir" ] || continue
    find -L "$dir" -type f -name '*.html' -print0 | sort -z |
      xargs -0 -r python3 "$here/html2text.py" >>"$tmp"
  done
  find /usr/share/perl/*/pod /usr/share/perl5 -name '*.pod' -print0 2>/dev/null |
    sort -z | xargs -0 -r -n 50 pod2text 2>/dev/null >>"$tmp" || true
  find /usr/share/man/man1 /usr/share/man/man2 /usr/share/man/man3 \
    /usr/share/man/man5 /usr/share/man/man7 /usr/share/man/man8 -type f -print0 |
    sort -z | while IFS= read -r -d '' page; do
      MANWIDTH=100 man -l -E UTF-8 "$page" 2>/dev/null | col -bx || true
    done >>"$tmp"
  mv "$tmp" "$pool"
fi

target=$((size_mb * 1000 * 1000))
pool_size=$(stat -c %s "$pool")
{
  written=0
  while [ "$written" -lt "$target" ]; do
    cat "$pool"
    written=$((written + pool_size))
  done
} | head -c "$target" >"$out.tmp"
# End on a whole line so the cut never splits a UTF-8 sequence.
sed -i '$d' "$out.tmp"
mv "$out.tmp" "$out"
echo "corpus: $out ($(stat -c %s "$out") bytes; pool of real text: $pool_size bytes)"
