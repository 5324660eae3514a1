#!/bin/sh
# Renders each manual page given with man -l and with groff -ww; any warning
# or error fails. Exit 77 (skipped) without man or groff.
command -v man >/dev/null && command -v groff >/dev/null || { echo "skipped: no man or groff"; exit 77; }
status=0
for page in "$@"; do
  [ -f "$page" ] || { echo "FAIL: $page missing"; status=1; continue; }
  for how in man groff; do
    if [ "$how" = man ]; then
      err=$(MANWIDTH=80 LC_ALL=C.UTF-8 man --warnings=w -l "$page" 2>&1 >/dev/null)
    else
      err=$(LC_ALL=C.UTF-8 groff -ww -t -man -Tutf8 -z "$page" 2>&1)
    fi
    if [ -n "$err" ]; then
      echo "FAIL: $page ($how):"
      echo "$err"
      status=1
    fi
  done
  [ "$status" = 0 ] && echo "ok: $page"
done
exit $status
