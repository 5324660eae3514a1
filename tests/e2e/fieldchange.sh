#!/usr/bin/env bash
# qf starts xelo1 on the demo image with function 2: a field's type and
# column are changed by name, and the dialog opened again offers the new
# ones; then with function 3: a field's help text is entered, and the help
# question opened again offers it. Both end at the report step.
# Usage: fieldchange.sh QF DEMO_DIR  (exit 77: skipped, no xelo1 beside qf)
. "$(dirname "$0")/lib.sh"
QF=$(abspath "$1") DEMO=$2
need_designer "$QF"

# run FUNCTION: the demo image opened for it, up to the change prompt.
run() {
  T kill-session -t e2e 2>/dev/null || true
  cp "$DEMO/DEMO.IMG" "$WORK/"
  start 100 30 "$QF" --image DEMO --mode 3 --function "$1" --block "$WORK/demo.blk" --run
  wait_for "CUSTOMER ORDER ENTRY" 10
}

# done_and_back: DONE at the change prompt reaches the report step; no
# reports and N to the save leave without saving; qf shows what came back.
done_and_back() {
  T send-keys -t e2e done Enter
  wait_for "WANT TO SEE FIELD DEFINITIONS\(Y/N\): +N"
  T send-keys -t e2e Enter
  wait_for "WANT SCREEN DEFINITIONS TO PRINTER\(Y/N\): +N"
  T send-keys -t e2e Enter
  wait_for "WANT TO SAVE YOUR IMAGE\(Y/N\): +Y"
  T send-keys -t e2e n Enter
  wait_for "left without saving" 10
  T send-keys -t e2e -H 1b
  status=$(wait_dead)
  [ "$status" = 0 ] || fail "qf ended with status $status"
}

run 2
wait_for "FIELD TO CHANGE\(OR 'DONE'\):"
# CUSTNO: an integer in column B becomes a number in column F.
T send-keys -t e2e custno Enter
wait_for "FIELD NAME:CUSTNO"
wait_for "Customer no\. :  !!!!!!"
T send-keys -t e2e Enter
wait_for "FIELD TYPE\(A/N/D/I\): I"
T send-keys -t e2e n Enter
wait_for "COLUMN: B"
T send-keys -t e2e BSpace f Enter
wait_for "REQUIREMENTS\(M/O/D\): M"
T send-keys -t e2e Enter
wait_for "FIELD CHECK"
T send-keys -t e2e Enter
wait_for "FIELD TO CHANGE\(OR 'DONE'\):"
# Browsing to it shows its new marks blinking; asking again offers N and F.
T send-keys -t e2e Right Right
wait_for "Customer no\. :  ######"
T send-keys -t e2e Enter
wait_for "FIELD NAME:CUSTNO"
T send-keys -t e2e Enter
wait_for "FIELD TYPE\(A/N/D/I\): N"
T send-keys -t e2e Enter
wait_for "COLUMN: F"
# Esc back through column, type and name to the change prompt.
T send-keys -t e2e Escape
wait_for "FIELD TYPE\(A/N/D/I\): N"
T send-keys -t e2e Escape
wait_for "FIELD NAME:CUSTNO"
T send-keys -t e2e Escape
wait_for "FIELD TO CHANGE\(OR 'DONE'\):"
screen_text | grep -q "Customer no\. :  CUSTNO" || fail "the name is not back on the page"
T send-keys -t e2e nosuch Enter
wait_for "Field not found"
done_and_back
echo "ok: function 2 changes a field's type and column"

run 3
wait_for "FIELD\(OR 'DONE'\):"
T send-keys -t e2e amount Enter
wait_for "INPUT HELP TEXT:"
wait_for "Total of the order"
# The old text offered; typed over with a new one.
T send-keys -t e2e Delete
for _ in $(seq 1 18); do T send-keys -t e2e Delete; done
T send-keys -t e2e "Sum of all lines, tax included" Enter
wait_for "FIELD\(OR 'DONE'\):"
T send-keys -t e2e amount Enter
wait_for "Sum of all lines, tax included"
# Esc leaves the text as it is.
T send-keys -t e2e X Escape
wait_for "FIELD\(OR 'DONE'\):"
T send-keys -t e2e amount Enter
wait_for "Sum of all lines, tax included"
T send-keys -t e2e Escape
wait_for "FIELD\(OR 'DONE'\):"
done_and_back
echo "ok: function 3 enters a field's help text"
