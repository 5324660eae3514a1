#!/usr/bin/env bash
# One block file per run: two qf --run of one user at once, without --block
# and without XDG_RUNTIME_DIR, each get a private block file of their own
# (in $TMPDIR/xelo1-UID) and each menu shows its own run's codes; a run's
# block file is gone when its menu is left. A run ended from outside keeps
# its block until the next qf has told of the work it kept. A stand-in
# xelo1 beside a copy of qf writes the codes and hands back to qf.
# Usage: runs.sh QF
. "$(dirname "$0")/lib.sh"
QF=$(abspath "$1")

mkdir -p "$WORK/bin" "$WORK/tmp"
cp "$QF" "$WORK/bin/qf"
# The stand-in: notes its block file, waits for WORK/go, then writes the
# codes named in WORK/codes.IMAGE (run_marker, quit_code, quit_code_2 as
# little-endian bytes) and hands back; without such a file it keeps work
# in IMAGE.SAV and ends as a signal would have ended it.
cat >"$WORK/bin/xelo1" <<'END'
#!/usr/bin/env bash
image=$(basename "$PWD")
echo "$1" >"../started.$image"
while [ ! -e ../go ]; do sleep 0.05; done
if [ -e "../codes.$image" ]; then
  set -- "$1" $(cat "../codes.$image")
  for at in 40:$2 66:$3 68:$4; do
    printf "${at#*:}" | dd of="$1" bs=1 seek="${at%%:*}" conv=notrunc status=none
  done
  exec "$(dirname "$0")/qf" "$1"
fi
echo work >"$image.SAV"
kill -9 $$
END
chmod +x "$WORK/bin/xelo1"
RUNS="$WORK/tmp/xelo1-$(id -u)"

# session NAME IMAGE ARGS...: qf for IMAGE in its own drive C: (WORK/IMAGE).
session() {
  local name=$1 image=$2
  shift 2
  mkdir -p "$WORK/$image"
  T new-session -d -s "$name" -x 80 -y 25 -c "$WORK/$image" \
    env -u XDG_RUNTIME_DIR TMPDIR="$WORK/tmp" "$WORK/bin/qf" "$@"
}
shown() { T capture-pane -p -t "$1"; }
wait_in() {
  local tries=200
  while ((tries-- > 0)); do
    shown "$1" | grep -qE -- "$2" && return 0
    sleep 0.05
  done
  shown "$1" >&2
  fail "$1 never showed /$2/"
}
# blocks: the block files in the runtime directory.
blocks() { find "$RUNS" -name 'qf-*.blk' 2>/dev/null | sort; }

printf '\\240\\017 \\362\\377 \\361\\377' >"$WORK/codes.SAVED"  # 4000 -14 -15
printf '\\000\\000 \\362\\377 \\000\\000' >"$WORK/codes.LEFT"   # 0 -14 0
session e2e SAVED --image SAVED --mode 1 --run
session e2f LEFT --image LEFT --mode 1 --run
for image in SAVED LEFT; do
  for _ in $(seq 100); do [ -s "$WORK/started.$image" ] && break; sleep 0.05; done
  [ -s "$WORK/started.$image" ] || fail "$image: the designer was not started"
done
a=$(cat "$WORK/started.SAVED") b=$(cat "$WORK/started.LEFT")
[ "$a" != "$b" ] || fail "both runs got the block file $a"
[ "$(blocks)" = "$(printf '%s\n' "$a" "$b" | sort)" ] || fail "block files: $(blocks)"
[ "$(stat -c %a "$RUNS")" = 700 ] || fail "the runtime directory is not private"
for f in "$a" "$b"; do
  [ "$(stat -c %a "$f")" = 600 ] || fail "block file $f has mode $(stat -c %a "$f")"
done
touch "$WORK/go"
wait_in e2e "The image was saved\."
wait_in e2e "run_marker 4000  quit_code -14  quit_code_2 -15"
wait_in e2f "The designer was left without saving\."
wait_in e2f "run_marker 0  quit_code -14  quit_code_2 0"
[ "$(blocks)" = "$(printf '%s\n' "$a" "$b" | sort)" ] || fail "block files after the hand-back: $(blocks)"
T send-keys -t e2e Escape
for _ in $(seq 100); do [ -e "$a" ] || break; sleep 0.05; done
[ "$(blocks)" = "$b" ] || fail "after the first menu was left: $(blocks)"
T send-keys -t e2f Escape
for _ in $(seq 100); do [ -e "$b" ] || break; sleep 0.05; done
[ -z "$(blocks)" ] || fail "block files left: $(blocks)"
[ -z "$(find "$RUNS" -name 'qf-*')" ] || fail "lock files left: $(ls "$RUNS")"
echo "ok: two runs at once, each with its own block file and codes"

# A run ended from outside: its block stays until the next qf, started in
# the same drive C:, has offered the work it kept and told of it.
rm -f "$WORK/go"
session e2h KEPT --image KEPT --mode 1 --run
for _ in $(seq 100); do [ -s "$WORK/started.KEPT" ] && break; sleep 0.05; done
kept=$(cat "$WORK/started.KEPT")
touch "$WORK/go"
for _ in $(seq 100); do [ -e "$WORK/KEPT/KEPT.SAV" ] && break; sleep 0.05; done
sleep 0.2
[ "$(blocks)" = "$kept" ] || fail "the ended run's block file is gone: $(blocks)"
session e2g KEPT
wait_in e2g "work kept after a hang-up"
T send-keys -t e2g l
wait_in e2g "The designer was ended from outside; its work was kept in KEPT\.SAV\."
wait_in e2g "Image name +KEPT"
[ ! -e "$kept" ] || fail "the ended run's block file is still there"
[ "$(find "$RUNS" -name 'qf-*' | wc -l)" = 1 ] || fail "not the new run's lock alone: $(ls "$RUNS")"
T send-keys -t e2g Escape
for _ in $(seq 100); do [ -z "$(find "$RUNS" -name 'qf-*')" ] && break; sleep 0.05; done
[ -z "$(find "$RUNS" -name 'qf-*')" ] || fail "files left: $(ls "$RUNS")"
echo "ok: a run ended from outside is told of, then swept"

# A new image named as an image file: the menu asks first; N goes back to
# the menu, Y starts the designer.
mkdir -p "$WORK/OLD"
printf 'image' >"$WORK/OLD/OLD.IMG"
printf '\\000\\000 \\362\\377 \\000\\000' >"$WORK/codes.OLD"
session e2i OLD --image OLD --mode 1
wait_in e2i "QF - main menu"
T send-keys -t e2i F10
wait_in e2i "OLD.IMG exists"
T send-keys -t e2i n
wait_in e2i "OLD.IMG kept; the designer was not started"
[ ! -e "$WORK/started.OLD" ] || fail "N started the designer"
T send-keys -t e2i F10
wait_in e2i "Replace OLD.IMG\?"
T send-keys -t e2i y
wait_in e2i "The designer was left without saving\."
[ "$(cat "$WORK/OLD/OLD.IMG")" = image ] || fail "OLD.IMG changed"
echo "ok: a new image over an image file is asked about first"
