#!/usr/bin/env bash
# xelo-img show in a real terminal: code page 437 drawn as Unicode, and with
# --color auto the designer's colours (blue background) because standard
# output is a terminal; piped, with NO_COLOR or on a dumb terminal, no
# colours.
# Usage: img_show.sh XELO_IMG DEMO_DIR
. "$(dirname "$0")/lib.sh"
IMG=$(abspath "$1")
DEMO=$(abspath "$2")

start 100 40 "$IMG" show "$DEMO/DEMO.IMG"
[ "$(wait_dead)" = 0 ] || fail "show did not end with status 0"
screen_text | grep -q "CUSTOMER ORDER ENTRY" || fail "the title is missing"
screen_text | grep -q "────────────────────" || fail "the line characters are not drawn as Unicode"
screen_text | grep -q "CUSTNO: type I, page 1, row 6, column 21" || fail "the field line is missing"
# Blue background (44) on the page rows, bright white (97) on the marks.
T capture-pane -p -e -t e2e | grep -q $'\e\\[[0-9;]*44m' || fail "no designer colours on a terminal"
T capture-pane -p -e -t e2e | grep -q $'\e\[[0-9;]*97[0-9;]*m%%%%' || fail "the marks are not highlighted"
T kill-session -t e2e

start 100 40 sh -c "'$IMG' show '$DEMO/DEMO.IMG' | cat"
[ "$(wait_dead)" = 0 ] || fail "piped show did not end with status 0"
if T capture-pane -p -e -t e2e | grep -q $'\e\\[[0-9;]*44m'; then fail "colours through a pipe"; fi
T kill-session -t e2e

for setting in NO_COLOR=1 TERM=dumb; do
  start 100 40 env "$setting" "$IMG" show "$DEMO/DEMO.IMG"
  [ "$(wait_dead)" = 0 ] || fail "show with $setting did not end with status 0"
  screen_text | grep -q "CUSTOMER ORDER ENTRY" || fail "the title is missing with $setting"
  if T capture-pane -p -e -t e2e | grep -q $'\e\\[[0-9;]*44m'; then fail "colours with $setting"; fi
  T kill-session -t e2e
done
echo "ok"
