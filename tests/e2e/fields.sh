#!/usr/bin/env bash
# A new image with one field of each type, saved: the scan finds them and
# the dialog asks for each its name, column, requirement and check (unique,
# bounds, a list, a range name), with a refused name and a refused column
# on the way; then the listing on the screen, the listing to the printer
# device (a file), the screen print, and the save: qf reports the image
# saved, the file holds it and the designer reads it back. Last, a save
# whose hand-back finds no qf: the image is stored all the same.
# Usage: fields.sh QF  (exit 77: skipped, no xelo1 beside qf)
. "$(dirname "$0")/lib.sh"
QF=$(abspath "$1")
need_designer "$QF"

start 80 25 "$QF" --image FIELDS --mode 1 --function 1 --printer FIELDS.LST \
  --block "$WORK/new.blk" --run
wait_for "1 Help  2 #" 10

keys() { T send-keys -t e2e "$@"; }
text() { T send-keys -t e2e -l "$1"; }
marks() {  # marks KEY N
  local i
  for ((i = 0; i < $2; i++)); do keys "$1"; done
}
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

# The listing on the screen: the header, four fields, the pause.
wait_for "WANT TO SEE FIELD DEFINITIONS\(Y/N\): +N"
text "y" && keys Enter
wait_for "Hit RETURN"
expect_row 1 "Image: FIELDS"
expect_row 2 "#Fields: 4 #Pages: 1 V1.0"
expect_row 3 "Fld# Field Name Col  Len  Type Req   Attributes"
expect_row 4 " 1   NAME       A    8    A    M     Unique"
expect_row 5 " 2   QTY        C    4    N    O     Bound: 1 to 99"
expect_row 6 " 3   COUNT      D    3    I    D     List: 1 2"
expect_row 8 " 4   BORN       E    10   D    O     Range name: DATES"
keys Enter

# The listing to the printer device, a file in drive C:.
wait_for "WANT FIELD DEFINITIONS TO PRINTER\(Y/N\): +N"
text "y" && keys Enter
wait_for "WANT SCREEN DEFINITIONS TO PRINTER\(Y/N\): +N"
printf '%s\r\n' "Image: FIELDS" "#Fields: 4 #Pages: 1 V1.0" \
  "Fld# Field Name Col  Len  Type Req   Attributes" \
  " 1   NAME       A    8    A    M     Unique" \
  " 2   QTY        C    4    N    O     Bound: 1 to 99" \
  " 3   COUNT      D    3    I    D     List: 1 2 " " " \
  " 4   BORN       E    10   D    O     Range name: DATES" >"$WORK/want.lst"
cmp -s "$WORK/FIELDS.LST" "$WORK/want.lst" || fail "the printed listing differs: $(cat -A "$WORK/FIELDS.LST")"

# The screen print to the same device, after the listing it holds: the page
# (its empty lines as one blank each) and a line of asterisks.
text "y" && keys Enter
wait_for "WANT TO SAVE YOUR IMAGE\(Y/N\): +Y"
pad() { printf '%-80s\r\n' "$1"; }
{
  pad "Name: %%%%%%%%" && pad "Qty: ####" && pad "Count: !!!" && pad "Born: &&&&&&&&&&"
  for _ in $(seq 5 20); do printf ' \r\n'; done
  pad "$(printf '%080d' 0 | tr 0 '*')"
} | cat "$WORK/want.lst" - >"$WORK/want.prn"
cmp -s "$WORK/FIELDS.LST" "$WORK/want.prn" || fail "the screen print differs: $(head -c 400 "$WORK/FIELDS.LST" | cat -A)"

keys Enter
wait_for "The image was saved." 10
[ "$(head -c 4 "$WORK/FIELDS.IMG" | od -An -c | tr -d ' ')" = "*1\r\n" ] || fail "page line"
[ "$(sed -n 3p "$WORK/FIELDS.IMG")" = "$(pad "Name: %%%%%%%%" | tr -d '\n')" ] || fail "line 1"
grep -q "^DATES"$'\r'"\$" "$WORK/FIELDS.IMG" || fail "the range name is not stored"
[ ! -e "$WORK/FIELDS.\$IM" ] || fail "the new file was left beside the image"
keys -H 1b
status=$(wait_dead)
[ "$status" = 0 ] || fail "qf ended with status $status"

# The stored image read back by the designer.
T kill-session -t e2e
start 80 25 "$QF" --image FIELDS --mode 3 --function 1 --block "$WORK/back.blk" --run
wait_for "^Born: &{10}" 10
expect_row 1 "Name: %%%%%%%%"
expect_row 2 "Qty: ####"
keys -H 1b
wait_for "QUIT"
keys Q
wait_for "left without saving" 10
keys -H 1b
wait_dead >/dev/null
echo "ok: four fields defined, listed, printed and saved"

# No qf beside the designer at the end of a save: the image is stored, then
# "Can't find program QF.EXE." and a non-zero status.
T kill-session -t e2e
mkdir "$WORK/alone"
ln -s "$(dirname "$QF")/xelo1" "$WORK/alone/xelo1"
cp "$WORK/new.blk" "$WORK/alone/a.blk"
start 80 25 sh -c "cd '$WORK/alone' && ./xelo1 a.blk 2>err"
wait_for "1 Help  2 #" 10
text "Amount: " && marks F2 3
wait_for "^Amount: ###"
keys -H 1b
wait_for "QUIT"
keys S
wait_for "^FIELD NAME:"
text "amt" && keys Enter
wait_for "COLUMN: A"
keys Enter
wait_for "REQUIREMENTS"
keys Enter
wait_for "^FIELD CHECK"
keys Enter
wait_for "WANT TO SEE FIELD DEFINITIONS"
keys Enter
wait_for "WANT SCREEN DEFINITIONS TO PRINTER"
keys Enter
wait_for "WANT TO SAVE YOUR IMAGE"
keys Enter
wait_for "Can't find program QF.EXE." 10
status=$(wait_dead 10)
[ "$status" != 0 ] || fail "xelo1 ended with status 0 without qf"
[ "$(sed -n 3p "$WORK/alone/FIELDS.IMG")" = "$(pad "Amount: ###" | tr -d '\n')" ] ||
  fail "the image was not saved before the hand-back"
echo "ok: saved, then no qf"
