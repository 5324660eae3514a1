#!/usr/bin/env bash
# SIGHUP, SIGTERM and SIGINT while painting, in image mode 1 and 3: the work goes to
# NAME.SAV, which the image file reader reads back to the painted lines and
# fields; the scratch file is gone, the image file is as it was, and the
# designer ends by the signal. Unchanged work leaves no .SAV, and qf offers
# the .SAV on its next start.
# Usage: hangup.sh QF IMAGE_DUMP DEMO_DIR  (exit 77: skipped, no xelo1 beside qf)
. "$(dirname "$0")/lib.sh"
QF=$(abspath "$1") DUMP=$(abspath "$2") DEMO=$3
need_designer "$QF"

# The designer: qf's process, which became xelo1, is the child of the pane's shell.
designer_pid() {
  local shell pid tries=100
  shell=$(T display -p -t e2e '#{pane_pid}')
  while ((tries-- > 0)); do
    pid=$(pgrep -P "$shell" | head -1)
    [ -n "$pid" ] && [ "$(cat "/proc/$pid/comm" 2>/dev/null)" = xelo1 ] && echo "$pid" && return
    sleep 0.05
  done
  fail "no xelo1 process"
}

# end_by SIGNAL: sends it to the designer and checks it ended by it.
end_by() {
  kill -s "$1" "$(designer_pid)"
  local st
  st=$(wait_dead 10)
  [ "$st" = $((128 + $(kill -l "$1"))) ] || fail "status $st after SIG$1"
  T kill-server
}

# expect_dump FILE LINE...: image_dump of FILE holds each given line.
expect_dump() {
  local file=$1 out
  shift
  out=$("$DUMP" "$file") || fail "the reader refused $file"
  for want in "$@"; do
    grep -qE -- "$want" <<<"$out" || { echo "$out" >&2; fail "$file lacks /$want/"; }
  done
}

for sig in HUP TERM INT; do
  # Image mode 3: a change on page 1 (parked in the scratch file when the
  # signal comes) and a new field on page 2.
  rm -f "$WORK"/DEMO.*
  cp "$DEMO/DEMO.IMG" "$WORK/"
  start 80 25 "$QF" --image DEMO --mode 3 --function 1 --block "$WORK/b.blk" --run
  wait_for "CUSTOMER ORDER ENTRY" 10
  T send-keys -t e2e -l "ZQ"
  wait_for "^ZQ +CUSTOMER"
  T send-keys -t e2e PageDown
  wait_for "^ {51}2    1    1"
  T send-keys -t e2e -l "PAGE TWO "
  T send-keys -t e2e F4 F4 F4
  wait_for "^PAGE TWO %%%"
  end_by $sig
  cmp -s "$DEMO/DEMO.IMG" "$WORK/DEMO.IMG" || fail "SIG$sig, mode 3: the image file changed"
  [ ! -e "$WORK/DEMO.SCC" ] || fail "SIG$sig, mode 3: the scratch file is left"
  [ -f "$WORK/DEMO.SAV" ] || fail "SIG$sig, mode 3: no DEMO.SAV"
  expect_dump "$WORK/DEMO.SAV" "^pages 2$" "^line 1 \|ZQ {22}CUSTOMER ORDER ENTRY {36}\|$" \
    "^line 4 \|    Customer name:  %{20} +\|$" "^line 21 \|PAGE TWO %%% +\|$" \
    "^field 1 A 4 21 20 NAME$" "^field 4 D 10 21 10 ORDERDATE$" "^field 5 A 21 10 3 " "^fields 5$"

  # Image mode 1: a new image on two pages; its fields are only marks until
  # the scan.
  rm -f "$WORK"/NEWIMG.*
  start 80 25 "$QF" --image NEWIMG --mode 1 --function 1 --block "$WORK/b.blk" --run
  wait_for "1 Help  2 #" 10
  T send-keys -t e2e -l "HELLO"
  T send-keys -t e2e PageDown
  wait_for "^ {51}2    1    1"
  T send-keys -t e2e -l "WORLD"
  T send-keys -t e2e F2 F2
  wait_for "^WORLD##"
  end_by $sig
  [ ! -e "$WORK/NEWIMG.IMG" ] || fail "SIG$sig, mode 1: an image file was written"
  [ ! -e "$WORK/NEWIMG.SCC" ] || fail "SIG$sig, mode 1: a scratch file is left"
  expect_dump "$WORK/NEWIMG.SAV" "^pages 2$" "^line 1 \|HELLO {75}\|$" "^line 21 \|WORLD## {73}\|$" \
    "^fields 0$"
done

# qf's next start offers the .SAV; U takes it as the image, the old image
# kept as DEMO.BAK.
rm -f "$WORK"/DEMO.*
cp "$DEMO/DEMO.IMG" "$WORK/"
touch -d "1 hour ago" "$WORK/DEMO.IMG"
start 80 25 "$QF" --image DEMO --mode 3 --function 1 --block "$WORK/b.blk" --run
wait_for "CUSTOMER ORDER ENTRY" 10
T send-keys -t e2e -l "KEPT"
wait_for "^KEPT"
end_by TERM
cp "$WORK/DEMO.SAV" "$WORK/sav.copy"
(cd "$WORK" && "$QF" --image DEMO --mode 3 --function 1 --block x.blk --run </dev/null >/dev/null 2>err) || true
grep -q "qf: DEMO.SAV is newer than DEMO.IMG" "$WORK/err" || fail "qf --run does not tell of DEMO.SAV"
start 80 25 "$QF" "$WORK/b.blk"
wait_for "work kept after a hang-up" 10
wait_for "DEMO.SAV \(.*\), newer than DEMO.IMG"
T send-keys -t e2e u
wait_for "DEMO.SAV is now DEMO.IMG; the old image is DEMO.BAK"
# The .SAV is gone: the menu says where the work is now.
screen_text | grep -q "kept in DEMO.SAV" && fail "the menu still says the work is in DEMO.SAV"
wait_for "ended from outside; its work in DEMO.SAV is now DEMO.IMG\.$"
cmp -s "$WORK/sav.copy" "$WORK/DEMO.IMG" || fail "DEMO.IMG is not the .SAV"
cmp -s "$DEMO/DEMO.IMG" "$WORK/DEMO.BAK" || fail "DEMO.BAK is not the old image"
[ ! -e "$WORK/DEMO.SAV" ] || fail "DEMO.SAV left after U"
T send-keys -t e2e -H 1b
[ "$(wait_dead)" = 0 ] || fail "qf did not end"
T kill-server

# A closed window: the terminal goes away under the designer.
rm -f "$WORK"/NEWIMG.*
start 80 25 "$QF" --image NEWIMG --mode 1 --function 1 --block "$WORK/b.blk" --run
wait_for "1 Help  2 #" 10
T send-keys -t e2e -l "CLOSED"
wait_for "^CLOSED"
pid=$(designer_pid)
T kill-server
alive() { [ -e "/proc/$1" ] && [ "$(cut -d' ' -f3 "/proc/$1/stat" 2>/dev/null)" != Z ]; }
for _ in $(seq 100); do
  alive "$pid" || break
  sleep 0.05
done
! alive "$pid" || fail "the designer outlived its window"
[ ! -e "$WORK/NEWIMG.IMG" ] || fail "closed window: an image file was written"
expect_dump "$WORK/NEWIMG.SAV" "^pages 1$" "^line 1 \|CLOSED {74}\|$"

# The kept work of a new image: U opens it in image mode 2, whose SAVE finds
# the fields its marks make and asks for them.
rm -f "$WORK"/NEWIMG.*
start 80 25 "$QF" --image NEWIMG --mode 1 --function 1 --block "$WORK/b.blk" --run
wait_for "1 Help  2 #" 10
T send-keys -t e2e -l "ID %%%"
wait_for "^ID %%%"
end_by HUP
start 80 25 "$QF" "$WORK/b.blk"
wait_for "work kept after a hang-up" 10
T send-keys -t e2e u
wait_for "NEWIMG.SAV is now NEWIMG.IMG"
wait_for "^  Image mode +2 "
T send-keys -t e2e F10
wait_for "^ID %%%" 10
T send-keys -t e2e Escape
wait_for "^SAVE +CONTINUE"
T send-keys -t e2e S
wait_for "^FIELD NAME:"
T kill-server

# Nothing changed since the load: no .SAV, the scratch file still removed.
rm -f "$WORK"/DEMO.*
cp "$DEMO/DEMO.IMG" "$WORK/"
start 80 25 "$QF" --image DEMO --mode 3 --function 1 --block "$WORK/b.blk" --run
wait_for "CUSTOMER ORDER ENTRY" 10
[ -e "$WORK/DEMO.SCC" ] || fail "no scratch file"
end_by TERM
[ ! -e "$WORK/DEMO.SAV" ] || fail "a .SAV of unchanged work"
[ ! -e "$WORK/DEMO.SCC" ] || fail "unchanged: the scratch file is left"
# A new image with nothing painted: nothing to keep.
rm -f "$WORK"/NEWIMG.*
start 80 25 "$QF" --image NEWIMG --mode 1 --function 1 --block "$WORK/b.blk" --run
wait_for "1 Help  2 #" 10
end_by HUP
[ ! -e "$WORK/NEWIMG.SAV" ] || fail "a .SAV of an empty new image"
echo "ok: SIGHUP, SIGTERM and SIGINT keep the work in .SAV; qf offers it"
