#!/usr/bin/env bash
# The ring of files around an image: a second designer on an image is told
# it is in use and hands back, the first saves its own work, and a SIGKILL
# of the first frees the image at once; of designers released at once on
# one image, with or without a link at its lock file, never two paint; a
# second user is kept off an image the first holds; a killed write of the
# block file leaves nothing for the next run; on a read-only drive C: an
# existing image is painted (its scratch file in the runtime directory) and
# its save offers another drive.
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

# The race: designers released at once on one image in drive C: (WORK/race),
# with and without a symbolic link at DEMO.LCK. Never more than one paints;
# the others say "in use" or "in the way" and delete nothing; a SIGKILL of
# the one that paints frees the image at once.
RACE="$WORK/race"
mkdir "$RACE"
cp "$DEMO/DEMO.IMG" "$RACE/"
# race N: N designers on DEMO, each waiting to open the FIFO WORK/go for
# reading, all let go by one open of it for writing once every one waits.
race() {
  local i tries=200
  rm -f "$WORK/go"
  mkfifo "$WORK/go"
  new_server
  for i in $(seq "$1"); do
    T new-session -d -s "r$i" -x 80 -y 25 -c "$RACE" sh -c \
      "cat '$WORK/go' >/dev/null; exec '$QF' --image DEMO --mode 3 --function 1 --block '$WORK/r$i.blk' --run"
  done
  while (($(pgrep -fc "^cat $WORK/go\$") < $1 && tries-- > 0)); do sleep 0.02; done
  : >"$WORK/go"
}
# settle N: until each of the N panes shows what became of its designer;
# prints how many paint, are told "in use", are told "in the way".
settle() {
  local i tries=300 text paint use way
  while ((tries-- > 0)); do
    paint=0 use=0 way=0
    for i in $(seq "$1"); do
      text=$(T capture-pane -p -t "r$i")
      case $text in
        *"is in use by another designer"*) use=$((use + 1)) ;;
        *"DEMO.LCK is in the way: it is not a file"*) way=$((way + 1)) ;;
        *"CUSTOMER ORDER ENTRY"*) paint=$((paint + 1)) ;;
      esac
    done
    ((paint + use + way == $1)) && break
    sleep 0.05
  done
  echo "$paint $use $way"
}
painter() {  # the session that paints
  local i
  for i in $(seq "$1"); do
    T capture-pane -p -t "r$i" | grep -q "CUSTOMER ORDER ENTRY" && echo "r$i" && return
  done
}
PANE=r1

ln -s ../x "$RACE/DEMO.LCK"
race 30
read -r paint use way < <(settle 30)
((paint + use + way == 30)) || fail "of 30 designers only $((paint + use + way)) settled"
((paint <= 1)) || fail "with a link at DEMO.LCK $paint designers paint DEMO at once"
((way == 30 - paint)) || fail "with a link at DEMO.LCK: $paint paint, $use in use, $way in the way"
[ "$(readlink "$RACE/DEMO.LCK")" = ../x ] || fail "the link at DEMO.LCK was removed"
[ ! -e "$WORK/x" ] || fail "the link's target was made"
cmp -s "$DEMO/DEMO.IMG" "$RACE/DEMO.IMG" || fail "the image changed"
T kill-server

rm "$RACE/DEMO.LCK"
race 30
read -r paint use way < <(settle 30)
((paint == 1 && use == 29)) || fail "of 30 designers on DEMO $paint paint, $use in use, $way in the way"
PANE=$(painter 30)
[ -s "$RACE/DEMO.SCC" ] || fail "the designer that paints has no scratch file"
cmp -s "$DEMO/DEMO.IMG" "$RACE/DEMO.IMG" || fail "the image changed"
kill -KILL "$(pid_of "$PANE" xelo1)"
T new-session -d -s again -x 80 -y 25 -c "$RACE" \
  "$QF" --image DEMO --mode 3 --function 1 --block "$WORK/again.blk" --run
PANE=again
wait_for "CUSTOMER ORDER ENTRY" 10
screen_text | grep -q "in use" && fail "the killed designer's image is still in use"
T kill-server
PANE=e2e
echo "ok: designers released at once on one image: one paints, a link at its lock lets none in"

# Two users, each with umask 077, on one image in a directory all may write
# (skipped where the tests cannot switch users): the second is refused while
# the first paints, and the first one's save is in the image. A lock file
# the second may not read (an older run's) is not taken for a read-only
# drive: that designer says the image cannot be locked and why.
if [ "$(id -u)" = 0 ] && command -v runuser >/dev/null && runuser -u nobody -- true 2>/dev/null; then
  SHARED="$WORK/shared" HOME_B="$WORK/nobody"
  chmod 755 "$WORK"
  mkdir -m 777 "$SHARED"
  mkdir -m 700 "$HOME_B"
  chown nobody "$HOME_B"
  install -m 644 "$DEMO/DEMO.IMG" "$SHARED/DEMO.IMG"
  install -m 644 "$DEMO/DEMO.IMG" "$SHARED/OLD.IMG"
  install -m 600 /dev/null "$SHARED/OLD.LCK"
  as_b() {  # as_b SESSION IMAGE: the second user's qf on IMAGE
    T new-session -d -s "$1" -x 80 -y 25 -c "$SHARED" runuser -u nobody -- \
      env XDG_RUNTIME_DIR="$HOME_B" TMPDIR="$HOME_B" sh -c \
      "umask 077; exec '$QF' --image $2 --mode 3 --function 1 --block '$HOME_B/$1.blk' --run"
  }
  new_server
  T new-session -d -s first -x 80 -y 25 -c "$SHARED" sh -c \
    "umask 077; exec '$QF' --image DEMO --mode 3 --function 1 --block '$WORK/first.blk' --run"
  PANE=first
  wait_for "CUSTOMER ORDER ENTRY" 10
  T send-keys -t first -l "ZQ"
  wait_for "^ZQ +CUSTOMER"
  as_b second DEMO
  PANE=second
  wait_for "The image DEMO is in use by another designer|CUSTOMER ORDER ENTRY" 10
  screen_text | grep -q "CUSTOMER ORDER ENTRY" && fail "the second user paints the image the first holds"
  T send-keys -t second x
  wait_for "The image DEMO was in use by another designer; nothing was changed\." 10
  PANE=first
  to_save first
  wait_for "The image was saved\." 10
  grep -q "^ZQ  *CUSTOMER ORDER ENTRY" "$SHARED/DEMO.IMG" || fail "the first user's work is not in the image"

  as_b third OLD
  PANE=third
  wait_for "The image OLD cannot be locked: Permission denied|CUSTOMER ORDER ENTRY" 10
  screen_text | grep -q "CUSTOMER ORDER ENTRY" && fail "the image was painted without its lock"
  T send-keys -t third x
  wait_for "The image OLD could not be locked \(Permission denied\); nothing was changed\." 10
  cmp -s "$DEMO/DEMO.IMG" "$SHARED/OLD.IMG" || fail "the image that could not be locked changed"
  [ -z "$(ls -A "$HOME_B"/xelo1 2>/dev/null | grep -v '^qf-')" ] ||
    fail "a lock in the runtime directory: $(ls "$HOME_B"/xelo1)"
  T kill-server
  PANE=e2e
  echo "ok: two users on one image: the second is refused, the first one's save stays"
else
  echo "ok: (two users skipped: cannot switch users here)"
fi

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
