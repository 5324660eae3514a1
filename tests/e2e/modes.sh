#!/usr/bin/env bash
# Blocks, box mode and special-character mode from a real terminal: F7, the
# arrows and F8 paint a block, Shift-F7 copies it and F7 moves it; Alt-F3
# draws a box; Alt-F4 sketches a line with a corner; each mode gives the
# legend back when Esc ends it.
# Usage: modes.sh QF  (exit 77: skipped, no xelo1 beside qf)
export LC_ALL=C.UTF-8
. "$(dirname "$0")/lib.sh"
QF=$(abspath "$1")
need_designer "$QF"

start 80 25 "$QF" --image MODES --mode 1 --function 1 --block "$WORK/modes.blk" --run
wait_for "1 Help  2 #" 10

expect_row() {  # expect_row N TEXT: row N is TEXT, trailing blanks aside
  local got
  got=$(row "$1" | sed 's/ *$//')
  [ "$got" = "$2" ] || fail "row $1 is '$got', expected '$2'"
}
keys() { T send-keys -t e2e "$@"; }

# A block of one row, three wide: painted, copied, then moved.
keys -l "abc"
keys Home F7 Right Right
wait_for "^Use arrow keys to paint block/Press <F8> when finished"
keys F8
wait_for "^Move to destination. Press F7=move/SHFT-F7=copy/ESC=done"
keys Down Down S-F7
wait_for "^  abc"
expect_row 1 "abc"
keys Down F7
wait_for "^ {51}1    4    3"
expect_row 1 ""
expect_row 3 "  abc"
expect_row 4 "  abc"
expect_row 21 ""

# Box mode: the corner at (5,3), the box drawn to (7,8).
keys M-F3
wait_for "BOX MODE:"
wait_for "HOME-Top left corner"
keys Down Home Down Down Right Right Right Right End
wait_for "^  └────┘"
expect_row 5 "  ┌────┐"
expect_row 6 "  │    │"
expect_row 7 "  └────┘"
keys Escape
wait_for "^Press <ESC>"

# Special-character mode: single lines right, right, then down.
keys M-F4
wait_for "^Special char mode: No Print"
wait_for "Chr-inpt"
keys Down Down F3
wait_for "Single Line Sketch"
keys Right Right Down
wait_for "^       ──┐"
expect_row 9 "       ──┐"
keys Escape
wait_for "^Press <ESC>"
wait_for "1 Help  2 #"

keys Escape
wait_for "QUIT"
keys Q
wait_for "left without saving" 10
keys Escape
status=$(wait_dead)
[ "$status" = 0 ] || fail "qf ended with status $status"
echo "ok: block, box and special characters from the terminal"
