#!/usr/bin/env bash
# qf starts xelo1 on the demo image, the user leaves through the ESC menu's
# QUIT, and xelo1 hands back to qf, which says what came back.
# Usage: designer.sh QF DEMO_DIR  (exit 77: skipped, no xelo1 beside qf)
. "$(dirname "$0")/lib.sh"
QF=$(abspath "$1") DEMO=$2
need_designer "$QF"

cp "$DEMO/DEMO.IMG" "$WORK/"
start 100 30 "$QF" --image DEMO --mode 3 --function 1 --block "$WORK/demo.blk" --run
wait_for "CUSTOMER ORDER ENTRY" 10
wait_for "Customer name:  %%%%"
[ -e "$WORK/DEMO.SCC" ] || fail "no scratch file for image mode 3"

T send-keys -t e2e -H 1b
wait_for "QUIT"
T send-keys -t e2e Q
wait_for "left without saving" 10
wait_for "run_marker 0  quit_code -14  quit_code_2 -15"
[ ! -e "$WORK/DEMO.SCC" ] || fail "the scratch file was not deleted"
"$QF" --show "$WORK/demo.blk" | grep -q "left without saving" || fail "qf --show"

T send-keys -t e2e -H 1b
status=$(wait_dead)
[ "$status" = 0 ] || fail "qf ended with status $status"
echo "ok: qf -> xelo1 -> QUIT -> qf"
