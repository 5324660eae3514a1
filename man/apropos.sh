#!/bin/sh
# The manual pages as they are installed (compressed, under manN/) indexed by
# mandb in a private tree: `apropos xelo` lists every one, which holds only
# when each NAME line names xelo. Exit 77 (skipped) without man-db.
# Usage: apropos.sh MANDIR PAGE...
command -v mandb >/dev/null && command -v apropos >/dev/null ||
  { echo "skipped: no mandb or apropos"; exit 77; }
src=$1
shift
tree=$(mktemp -d "${TMPDIR:-/tmp}/xelo-man.XXXXXX")
trap 'rm -rf "$tree"' EXIT
cp -R "$src"/. "$tree"/
LC_ALL=C mandb -q "$tree" || { echo "FAIL: mandb"; exit 1; }
found=$(LC_ALL=C apropos -M "$tree" xelo)
status=0
for page in "$@"; do
  name=${page%.*} section=${page##*.}
  if [ ! -f "$tree/man$section/$page.gz" ]; then
    echo "FAIL: $page is not installed as man$section/$page.gz"
    status=1
  elif printf '%s\n' "$found" | grep -q "^$name ($section) "; then
    echo "ok: $page"
  else
    echo "FAIL: apropos xelo misses $page: $(LC_ALL=C whatis -M "$tree" -s "$section" "$name")"
    status=1
  fi
done
exit $status
