#!/usr/bin/env bash
# The designer in a terminal of 80 x 24 (one row short: a blank row or the
# function-key legend gives way, nothing to read is hidden), in a larger one
# (the screen at the top left), with NO_COLOR, and on a terminal that cannot
# place the cursor.
# Usage: small.sh QF  (exit 77: skipped, no xelo1 beside qf)
. "$(dirname "$0")/lib.sh"
QF=$(abspath "$1")
need_designer "$QF"

status() { row "$1" | cut -c52-64; }
# wait_row N REGEX: until row N of the terminal matches.
wait_row() {
  local tries=100
  while ((tries-- > 0)); do
    row "$1" | grep -qE -- "$2" && return 0
    sleep 0.05
  done
  fail "row $1 never matched /$2/: '$(row "$1")'"
}

start 80 24 "$QF" --image SMALL --mode 1 --function 1 --block "$WORK/s.blk" --run
wait_for "^1 Help  2 #" 10
wait_row 24 "^1 Help"
T send-keys -t e2e -l "Name: "
T send-keys -t e2e F4 F4 F4
wait_for "^Name: %%%"
wait_row 23 "^ {51}1    1    10 "
wait_row 21 "^Press <ESC>"
T send-keys -t e2e Down Down
wait_row 23 "^ {51}1    3    10 "
echo "ok: 80 x 24 shows the page, the legend, the status numbers and the keys"

# A message on row 25 while a prompt stands on row 24.
T send-keys -t e2e Up Up Left F9
wait_row 23 "^DATA FIELD LENGTH:"
T send-keys -t e2e -l "99"
T send-keys -t e2e Enter
wait_row 24 "^Field len too long"
wait_row 23 "^DATA FIELD LENGTH:"
T send-keys -t e2e Escape
wait_for "^1 Help  2 #"
echo "ok: a row-25 message and its prompt both shown"

T send-keys -t e2e Escape
wait_for "SAVE +CONTINUE +RESTART +QUIT"
wait_for "^SAVE allows you"
T send-keys -t e2e Right
wait_for "^CONTINUE allows you"
T send-keys -t e2e Enter
wait_for "^1 Help  2 #"
wait_for "^Name: %%%"
echo "ok: the ESC menu at 80 x 24"

T resize-window -t e2e -x 100 -y 30
wait_row 25 "^1 Help  2 #"
wait_row 24 "^ {51}1    1    [0-9]"
wait_row 1 "^Name: %%%"
T resize-window -t e2e -x 79 -y 24
wait_for "needs 80 columns and 24 rows"
T resize-window -t e2e -x 80 -y 24
wait_for "^1 Help  2 #"
echo "ok: larger at the top left, smaller gets the message"
T kill-session -t e2e

# NO_COLOR: normal text plain, the function-key labels in reverse, the
# legend's highlights bold.
start 80 25 env NO_COLOR=1 "$QF" --image MONO --mode 1 --function 1 --block "$WORK/m.blk" --run
wait_for "^1 Help  2 #" 10
T send-keys -t e2e -l "Name"
wait_for "^Name"
attrs=$(T capture-pane -p -e -t e2e)
line() { printf '%s\n' "$attrs" | sed -n "${1}p"; }
line 1 | grep -q $'\e\\[[0-9;]*7[;m].*Name' && fail "normal text is in reverse"
line 25 | grep -q $'\e\\[[0-9;]*7[;m]Help' || fail "the key labels are not in reverse: $(line 25 | cat -v)"
line 22 | grep -q $'\e\\[[0-9;]*1[;m]Press' || fail "the legend is not bold: $(line 22 | cat -v)"
printf '%s\n' "$attrs" | grep -q $'\e\\[[0-9;]*3[0-7][;m]' && fail "colours with NO_COLOR"
echo "ok: NO_COLOR"
T kill-session -t e2e

# A terminal without cursor addressing: a message, status 1, nothing drawn.
start 80 25 sh -c 'TERM=dumb "$0" --image DUMB --mode 1 --function 1 --block "$1" --run 2>"$2"' \
  "$QF" "$WORK/d.blk" "$WORK/err"
status=$(wait_dead)
[ "$status" = 1 ] || fail "TERM=dumb ended with $status"
grep -q 'the terminal "dumb" cannot place the cursor' "$WORK/err" || fail "no message: $(cat "$WORK/err")"
[ -z "$(screen_text | grep -v '^Pane is dead' | tr -d ' \n')" ] || fail "something was drawn for TERM=dumb"
echo "ok: TERM=dumb refused"
