#!/usr/bin/env bash
# Builds a plain-text corpus of real documentation prose from Debian's
# documentation packages: HTML manuals turned into text, Perl's POD manuals
# and the system's man pages rendered as text.
#
#   bash bench/make_corpus.sh [--kernel] [SIZE_MB] [OUTPUT]
#
# The corpus is cut at a line end near SIZE_MB megabytes (default 100). When
# the packages hold less text than that, the collected text is repeated; the
# script says how much real text it found.
#
# --kernel puts the Linux kernel's documentation (linux-doc-6.1, its HTML
# turned into text) first: prose full of inline code, identifiers and
# tables, with many more distinct word pairs per byte. Its default OUTPUT
# is bench/data/corpus-kernel-SIZE_MBM.txt.
set -euo pipefail
kernel=false
if [ "${1:-}" = --kernel ]; then
  kernel=true
  shift
fi
size_mb=${1:-100}
here=$(cd "$(dirname "$0")" && pwd)
name=corpus-${size_mb}M
$kernel && name=corpus-kernel-${size_mb}M
out=${2:-$here/data/$name.txt}
data=$here/data
mkdir -p "$data" "$(dirname "$out")"

packages=(python3 python3.11-doc postgresql-doc-15 perl-doc git-doc
  debian-reference-en developers-reference maint-guide debian-policy
  python-django-doc apache2-doc sqlite3-doc bash-doc man-db manpages
  manpages-dev bsdextrautils)
$kernel && packages+=(linux-doc-6.1)
bash "$here/../scripts/install-deps.sh" "${packages[@]}"

# Each part is collected once and kept in bench/data/.
if [ ! -s "$data/pool-html.txt" ]; then
  for dir in /usr/share/doc/python3.11 /usr/share/doc/postgresql-doc-15 \
    /usr/share/doc/git /usr/share/doc/debian-reference-en \
    /usr/share/doc/developers-reference /usr/share/doc/maint-guide \
    /usr/share/doc/debian-policy /usr/share/doc/python-django-doc \
    /usr/share/doc/apache2-doc /usr/share/doc/sqlite3-doc /usr/share/doc/bash; do
    [ -d "$dir" ] || continue
    find -L "$dir" -type f -name '*.html' -print0 | sort -z |
      xargs -0 -r python3 "$here/html2text.py"
  done >"$data/pool-html.tmp"
  mv "$data/pool-html.tmp" "$data/pool-html.txt"
fi
if [ ! -s "$data/pool-pod.txt" ]; then
  # pod2text reads one file per call (a second name would be its output).
  find /usr/share/perl -name '*.pod' -print0 | sort -z |
    xargs -0 -r -n 1 pod2text --utf8 2>/dev/null >"$data/pool-pod.tmp" || true
  mv "$data/pool-pod.tmp" "$data/pool-pod.txt"
fi
if [ ! -s "$data/pool-man.txt" ]; then
  # Pages of the Debian system and its manuals; the thousands of generated
  # pages of cloud command-line tools would swamp the prose.
  find /usr/share/man/man1 /usr/share/man/man5 /usr/share/man/man7 \
    /usr/share/man/man8 -type f -not -name 'gcloud*' -print0 | sort -z |
    while IFS= read -r -d '' page; do
      MANWIDTH=100 man -l -E UTF-8 "$page" 2>/dev/null | col -bx || true
    done >"$data/pool-man.tmp"
  mv "$data/pool-man.tmp" "$data/pool-man.txt"
fi

pool=("$data/pool-html.txt" "$data/pool-pod.txt" "$data/pool-man.txt")
if $kernel; then
  if [ ! -s "$data/pool-kernel.txt" ]; then
    find -L /usr/share/doc/linux-doc-6.1/html -type f -name '*.html' \
      -not -path '*/_static/*' -print0 | sort -z |
      xargs -0 -r python3 "$here/html2text.py" >"$data/pool-kernel.tmp"
    mv "$data/pool-kernel.tmp" "$data/pool-kernel.txt"
  fi
  pool=("$data/pool-kernel.txt" "${pool[@]}")
fi
# The corpus must be UTF-8; a few manuals are not. Replace what does not
# decode (U+FFFD), as their authors meant characters there.
for part in "${pool[@]}"; do
  python3 - "$part" <<'PY'
import sys
path = sys.argv[1]
data = open(path, "rb").read()
text = data.decode("utf-8", errors="replace").encode("utf-8")
if text != data:
    open(path, "wb").write(text)
PY
done
real=$(cat "${pool[@]}" | wc -c)
target=$((size_mb * 1000 * 1000))
: >"$out.tmp"
while [ "$(stat -c %s "$out.tmp")" -lt "$target" ]; do
  cat "${pool[@]}" >>"$out.tmp"
done
truncate -s "$target" "$out.tmp"
sed -i '$d' "$out.tmp"  # drop the cut line: no half line, no split character
mv "$out.tmp" "$out"
echo "corpus: $out ($(stat -c %s "$out") bytes, from $real bytes of real text)"
