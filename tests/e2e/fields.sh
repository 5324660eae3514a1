#!/usr/bin/env bash
# A new image with one field of each type, saved: the scan finds them and
# the dialog asks for each its name, column, requirement and check (unique,
# bounds, a list, a range name), with a refused name and a refused column
# on the way, up to the report step, which this build does not have yet.
# Usage: fields.sh QF  (exit 77: skipped, no xelo1 beside qf)
. "$(dirname "$0")/lib.sh"
QF=$(abspath "$1")
[ -x "$(dirname "$QF")/xelo1" ] || { echo "skipped: no xelo1 beside $QF"; exit 77; }

start 80 25 "$QF" --image FIELDS --mode 1 --function 1 --block "$WORK/new.blk" --run
wait_for "1 Help  2 #" 10

keys() { T send-keys -t e2e "$@"; }
text() { T send-keys -t e2e -l "$1"; }
marks() {  # marks KEY N
  local i
  for ((i = 0; i < $2; i++)); do keys "$1"; done
}
row() { screen_text | sed -n "${1}p"; }
expect_row() {  # expect_row N TEXT: row N starts with TEXT
  local got
  got=$(row "$1")
  [ "${got#"$2"}" != "$got" ] || fail "row $1 is '$got', expected it to start with '$2'"
}

text "Name: " && marks F4 8 && keys Enter
text "Qty: " && marks F2 4 && keys Enter
text "Count: " && marks F3 3 && keys Enter
text "Born: " && marks F5 10
wait_for "^Born: &{10}"

keys -H 1b
wait_for "QUIT"
keys S
wait_for "^FIELD NAME:"

# Field 1, alphanumeric: a reserved word first, then its name; column A,
# mandatory, unique.
text "date" && keys Enter
wait_for "^Reserved word"
keys BSpace BSpace BSpace BSpace && text "name" && keys Enter
wait_for "^FIELD NAME:NAME +COLUMN: A"
keys Enter
wait_for "REQUIREMENTS\(M/O/D\): O"
text "m" && keys Enter
wait_for "^FIELD CHECK\(N/B/E/L/U/R\):N"
text "u" && keys Enter
wait_for "^Name: NAME"

# Field 2, numeric: a column that is taken, then C; optional; bounds 1..99.
text "qty" && keys Enter
wait_for "^FIELD NAME:QTY +COLUMN: B"
text "a" && keys Enter
wait_for "^Column in use"
text "c" && keys Enter
wait_for "REQUIREMENTS\(M/O/D\): O"
keys Enter
wait_for "^FIELD CHECK"
text "b" && keys Enter
wait_for "LOW:"
text "1" && keys Enter
wait_for "HIGH:"
text "99" && keys Enter
wait_for "^Qty: QTY"

# Field 3, integer: column D, display-only, a list of two.
text "count" && keys Enter
wait_for "^FIELD NAME:COUNT +COLUMN: D"
keys Enter
text "d" && keys Enter
wait_for "^FIELD CHECK"
text "l" && keys Enter
wait_for "LIST:"
text "1" && keys Enter && text "2" && keys Escape
wait_for "^Count: COU\b"  # the name cut to the field's 3 columns

# Field 4, date: column E, a date/time stamp refused for the check, then
# optional with a range name.
text "born" && keys Enter
wait_for "^FIELD NAME:BORN +COLUMN: E"
keys Enter
wait_for "REQUIREMENTS\(M/O/D/S\): O"
text "x" && keys Enter
wait_for "^Must be M,O,D or S"
text "o" && keys Enter
wait_for "^FIELD CHECK"
text "r" && keys Enter
wait_for "RANGE NAME IN WORKSHEET TO CHECK:"
text "dates" && keys Enter

wait_for "Reports and saving are not available yet"
expect_row 1 "Name: %%%%%%%%"
expect_row 4 "Born: &&&&&&&&&&"
keys -H 1b
wait_for "QUIT"
keys Q
wait_for "left without saving" 10
keys -H 1b
status=$(wait_dead)
[ "$status" = 0 ] || fail "qf ended with status $status"
echo "ok: four fields defined up to the report step"
