#!/usr/bin/env bash
# A SIGTERM that comes while the image is being saved (its flush to the
# disk slowed down by strace) is not dropped: the save finishes, the block
# says saved, and the designer then ends by the signal instead of starting
# qf.
# Usage: save_signal.sh QF DEMO_DIR  (exit 77: skipped, no xelo1 beside qf,
# no strace, or no tracing allowed here)
. "$(dirname "$0")/lib.sh"
QF=$(abspath "$1") DEMO=$2
need_designer "$QF"
command -v strace >/dev/null || { echo "skipped: no strace"; exit 77; }
strace -qq -o /dev/null true 2>/dev/null || { echo "skipped: tracing is not allowed here"; exit 77; }

# The process named NAME among the descendants of the pane's shell.
descendant() {
  local name=$1 tries=100 todo pid
  while ((tries-- > 0)); do
    todo=$(T display -p -t e2e '#{pane_pid}')
    while [ -n "$todo" ]; do
      set -- $todo
      pid=$1
      shift
      todo="$* $(pgrep -P "$pid" | tr '\n' ' ')"
      todo=${todo# }
      [ "$(cat "/proc/$pid/comm" 2>/dev/null)" = "$name" ] && echo "$pid" && return
    done
    sleep 0.05
  done
  fail "no $name process"
}

cp "$DEMO/DEMO.IMG" "$WORK/"
# Every flush to the disk waits two seconds.
start 80 25 strace -f -qq -o /dev/null -e trace=fsync -e inject=fsync:delay_enter=2000000 \
  "$QF" --image DEMO --mode 3 --function 1 --block "$WORK/b.blk" --run
wait_for "CUSTOMER ORDER ENTRY" 20
T send-keys -t e2e -l "SG"
wait_for "^SG +CUSTOMER"
T send-keys -t e2e Escape
wait_for "^SAVE +CONTINUE"
T send-keys -t e2e S
wait_for "WANT TO SEE FIELD DEFINITIONS" 10
T send-keys -t e2e Enter
wait_for "WANT SCREEN DEFINITIONS TO PRINTER"
T send-keys -t e2e Enter
wait_for "WANT TO SAVE YOUR IMAGE"
pid=$(descendant xelo1)
T send-keys -t e2e Enter
sleep 0.5  # inside the first flush of the new image
kill -TERM "$pid"
st=$(wait_dead 20)
[ "$st" = 143 ] || fail "status $st: the designer did not end by the signal"
grep -q "^SG  *CUSTOMER ORDER ENTRY" "$WORK/DEMO.IMG" || fail "the image was not saved"
"$QF" --show "$WORK/b.blk" | grep -q "run_marker 4000  quit_code -14  quit_code_2 -15" ||
  fail "the block does not say saved: $("$QF" --show "$WORK/b.blk")"
screen_text | grep -q "QF - main menu" && fail "qf was started after the signal"
[ ! -e "$WORK/DEMO.SCC" ] || fail "the scratch file is left"
echo "ok: a signal during the save ends the designer once the image is saved"
