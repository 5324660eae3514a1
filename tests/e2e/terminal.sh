#!/usr/bin/env bash
# The terminal around qf: a window that is too small, standard input that is
# not a terminal, and the terminal put back after SIGTERM.
# Usage: terminal.sh QF
. "$(dirname "$0")/lib.sh"
QF=$(abspath "$1")

# Not a terminal: a clear message and a non-zero status, for every
# full-screen mode.
for args in "--keytest" "" "--image X"; do
  set +e
  "$QF" $args --block "$WORK/none.blk" </dev/null >"$WORK/out" 2>"$WORK/err"
  rc=$?
  set -e
  [ $rc -ne 0 ] || fail "qf $args with stdin /dev/null ended with 0"
  grep -q "must be a terminal" "$WORK/err" || fail "qf $args: no message, stderr: $(cat "$WORK/err")"
done
[ ! -e "$WORK/none.blk" ] || fail "a refused start wrote the block file"
echo "ok: non-tty standard input refused"

# Too small: a message until the window grows, then the screen.
start 60 20 "$QF" --keytest
wait_for "[Tt]oo small|needs 80 columns and 24 rows"
T resize-window -t e2e -x 100 -y 30
wait_for "Esc twice to leave"
T kill-session -t e2e
echo "ok: too small, then grown"

# SIGTERM: the terminal settings afterwards are those from before.
cat >"$WORK/sigterm.sh" <<END
stty -g >before
sh -c 'echo \$\$ >pid; exec "\$0" --keytest' "$QF"
echo "qf-status=\$?"
stty -g >after
exec sleep 60
END
start 100 30 sh "$WORK/sigterm.sh"
wait_for "Esc twice to leave"
kill -TERM "$(cat "$WORK/pid")"
wait_for "qf-status="
tries=100
while [ ! -s "$WORK/after" ] && ((tries-- > 0)); do sleep 0.05; done
cmp -s "$WORK/before" "$WORK/after" ||
  fail "terminal not put back: before $(cat "$WORK/before") after $(cat "$WORK/after")"
echo "ok: SIGTERM puts the terminal back ($(screen_text | grep -o 'qf-status=[0-9]*'))"
