#!/usr/bin/env bash
# The ring of files around an image: a second designer on an image is told
# it is in use and hands back, the first saves its own work, and a SIGKILL
# of the first frees the image at once; a killed write of the block file
# leaves nothing for the next run; on a read-only drive C: an existing image
# is painted (its scratch file in the runtime directory) and its save offers
# another drive.
# Usage: guard.sh QF DEMO_DIR  (exit 77: skipped, no xelo1 beside qf)
. "$(dirname "$0")/lib.sh"
QF=$(abspath "$1") DEMO=$2
need_designer "$QF"
export XDG_RUNTIME_DIR="$WORK/run"
mkdir -m 700 "$XDG_RUNTIME_DIR"

# Each designer in a session of its own; wait_for and row read the one in
# PANE.
PANE=e2e
screen_text() { T capture-pane -p -t "$PANE"; }
start_in() {  # start_in SESSION COMMAND...: as start, in another session
  local s=$1
  shift
  T new-session -d -s "$s" -x 80 -y 25 -c "$WORK" "$@"
}
# The process in a session's pane once it has become PROGRAM (xelo1 or qf).
pid_of() {
  local shell pid tries=100
  shell=$(T display -p -t "$1" '#{pane_pid}')
  while ((tries-- > 0)); do
    for pid in $shell $(pgrep -P "$shell"); do
      [ "$(cat "/proc/$pid/comm" 2>/dev/null)" = "$2" ] && echo "$pid" && return
    done
    sleep 0.05
  done
  fail "no $2 in session $1"
}
to_save() {  # to_save SESSION: from the painter through SAVE to the save question
  T send-keys -t "$1" Escape
  wait_for "^SAVE +CONTINUE"
  T send-keys -t "$1" S
  wait_for "WANT TO SEE FIELD DEFINITIONS" 10
  T send-keys -t "$1" Enter
  wait_for "WANT SCREEN DEFINITIONS TO PRINTER"
  T send-keys -t "$1" Enter
  wait_for "WANT TO SAVE YOUR IMAGE"
  T send-keys -t "$1" Enter
}

cp "$DEMO/DEMO.IMG" "$WORK/"
# A temporary file a killed write of the block file left.
touch "$WORK/.one.blk.Ab12Cd"
start 80 25 "$QF" --image DEMO --mode 3 --function 1 --block "$WORK/one.blk" --run
wait_for "CUSTOMER ORDER ENTRY" 10
[ ! -e "$WORK/.one.blk.Ab12Cd" ] || fail "the killed write's temporary file is left"
T send-keys -t e2e -l "ZQ"
wait_for "^ZQ +CUSTOMER"
cp "$WORK/DEMO.SCC" "$WORK/scc.before"

# The second designer on DEMO: told it is in use, hands back at a key with
# the codes of a QUIT, and leaves the first one's scratch file alone.
start_in two "$QF" --image DEMO --mode 3 --function 1 --block "$WORK/two.blk" --run
PANE=two
wait_for "The image DEMO is in use by another designer" 10
T send-keys -t two x
wait_for "QF - main menu" 10
qf_pid=$(pid_of two qf)
tr '\0' '\n' <"/proc/$qf_pid/environ" | grep -qx "XELO1_IMAGE_IN_USE=DEMO" ||
  fail "qf was not told the image was in use"
"$QF" --show "$WORK/two.blk" | grep -q "run_marker 0  quit_code -14  quit_code_2 -15" ||
  fail "the second designer did not hand back the codes of a QUIT: $("$QF" --show "$WORK/two.blk")"
cmp -s "$WORK/scc.before" "$WORK/DEMO.SCC" || fail "the second designer touched the scratch file"
[ ! -e "$WORK/DEMO.SAV" ] || fail "the second designer wrote DEMO.SAV"
T kill-session -t two

# The first saves its own work.
PANE=e2e
to_save e2e
wait_for "QF - main menu" 10
grep -q "^ZQ  *CUSTOMER ORDER ENTRY" "$WORK/DEMO.IMG" || fail "the first designer's work is not saved"
T kill-server

# A designer killed with SIGKILL frees the image for the next run at once.
start 80 25 "$QF" --image DEMO --mode 3 --function 1 --block "$WORK/one.blk" --run
wait_for "CUSTOMER ORDER ENTRY" 10
kill -KILL "$(pid_of e2e xelo1)"
wait_dead 5 >/dev/null
T kill-server
start 80 25 "$QF" --image DEMO --mode 3 --function 1 --block "$WORK/one.blk" --run
wait_for "CUSTOMER ORDER ENTRY" 10
screen_text | grep -q "in use" && fail "the killed designer's image is still in use"
T kill-server
echo "ok: one designer per image; a killed one frees it"

# The printer device naming the block file: refused, the screens printed on
# the screen instead, the block file as qf wrote it.
start 80 25 "$QF" --image DEMO --mode 3 --function 1 --printer pr.blk --block "$WORK/pr.blk" --run
wait_for "CUSTOMER ORDER ENTRY" 10
cp "$WORK/pr.blk" "$WORK/pr.before"
T send-keys -t e2e Escape
wait_for "^SAVE +CONTINUE"
T send-keys -t e2e S
wait_for "WANT TO SEE FIELD DEFINITIONS" 10
T send-keys -t e2e Enter
wait_for "WANT SCREEN DEFINITIONS TO PRINTER"
T send-keys -t e2e -l Y
T send-keys -t e2e Enter
wait_for "^\*{80}" 10
T send-keys -t e2e Escape
wait_for "WANT TO SAVE YOUR IMAGE"
cmp -s "$WORK/pr.before" "$WORK/pr.blk" || fail "the print went into the block file"
T send-keys -t e2e -l N
T send-keys -t e2e Enter
wait_for "QF - main menu" 10
T kill-server
echo "ok: the printer never writes over the block file"

# Drive C: read-only (a tmpfs remounted so; skipped where none can be mounted).
DISK="$WORK/c"
mkdir "$DISK"
if ! mount -t tmpfs -o size=256k tmpfs "$DISK" 2>/dev/null; then
  echo "ok: (read-only drive skipped: cannot mount a tmpfs here)"
  exit 0
fi
trap 'umount -l "$DISK"; cleanup' EXIT
cp "$DEMO/DEMO.IMG" "$DISK/"
mount -o remount,ro "$DISK"
start 80 25 sh -c "cd '$DISK' && '$QF' --image DEMO --mode 3 --function 1 --block '$WORK/ro.blk' --run"
wait_for "CUSTOMER ORDER ENTRY" 10
screen_text | grep -q "Invalid drive" && fail "the read-only drive refused the image"
T send-keys -t e2e PageDown
wait_for "^ {51}2    1    1"
T send-keys -t e2e PageUp
wait_for "^ {51}1    1    1"
ls "$XDG_RUNTIME_DIR"/xelo1/*DEMO.SCC >/dev/null 2>&1 || fail "no scratch file in the runtime directory"
T send-keys -t e2e -l "RO"
to_save e2e
wait_for "There is a problem saving your image on this disk" 10
wait_for "Alternate drive for saving your image:"
T send-keys -t e2e Escape
wait_for "QF - main menu" 10
cmp -s "$DEMO/DEMO.IMG" "$DISK/DEMO.IMG" || fail "the image on the read-only drive changed"
ls "$XDG_RUNTIME_DIR"/xelo1/*DEMO.SCC >/dev/null 2>&1 && fail "the scratch file is left in the runtime directory"
T kill-server
echo "ok: a read-only drive C: paints the image and offers another drive"
