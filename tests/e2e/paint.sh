#!/usr/bin/env bash
# A new image painted in the real terminal: text and field marks on page 1
# and page 2, the status numbers of row 24, paging back, and QUIT.
# Usage: paint.sh QF  (exit 77: skipped, no xelo1 beside qf)
. "$(dirname "$0")/lib.sh"
QF=$(abspath "$1")
need_designer "$QF"

start 80 25 "$QF" --image NEWONE --mode 1 --function 1 --block "$WORK/new.blk" --run
wait_for "1 Help  2 #" 10

expect_row() {  # expect_row N TEXT: row N starts with TEXT
  local got
  got=$(row "$1")
  [ "${got#"$2"}" != "$got" ] || fail "row $1 is '$got', expected it to start with '$2'"
}
# Status values: page at column 52, row at 57, column at 62, each 3 wide.
expect_status() {
  local got
  got=$(row 24 | cut -c52-64)
  [ "$got" = "$1" ] || fail "status reads '$got', expected '$1'"
}

T send-keys -t e2e -l "Name: "
T send-keys -t e2e F4 F4 F4 Enter
T send-keys -t e2e -l "Qty:"
T send-keys -t e2e F2 F2
wait_for "^Qty:##"
expect_row 1 "Name: %%%"
expect_status "1    2    7  "

T send-keys -t e2e PageDown
wait_for "^ {51}2    1    1"
expect_status "2    1    1  "
[ -z "$(row 1 | tr -d ' ')" ] || fail "page 2 does not start blank"
T send-keys -t e2e -l "Date "
for _ in 1 2 3 4 5 6 7 8 9 10; do T send-keys -t e2e F5; done
T send-keys -t e2e Enter
T send-keys -t e2e -l "Total "
T send-keys -t e2e F3 F3 F3
wait_for "^Total !!!"
expect_row 1 "Date &&&&&&&&&&"
expect_status "2    2    10 "

T send-keys -t e2e PageUp
wait_for "^Name: %%%"
expect_row 2 "Qty:##"
expect_status "1    1    1  "

T send-keys -t e2e -H 1b
wait_for "QUIT"
T send-keys -t e2e Q
wait_for "left without saving" 10
T send-keys -t e2e -H 1b
status=$(wait_dead)
[ "$status" = 0 ] || fail "qf ended with status $status"
echo "ok: painted two pages"
