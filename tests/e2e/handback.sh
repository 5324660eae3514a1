#!/usr/bin/env bash
# The hand-back on a drive C: that cannot take a new file: on a full disk
# the block file is rewritten in place and qf shows what came back; on a
# disk that takes nothing xelo1 says the codes could not be handed back,
# and qf, started all the same, says so too.
# Usage: handback.sh QF  (exit 77: skipped, no xelo1 beside qf, or no tmpfs
# can be mounted here)
. "$(dirname "$0")/lib.sh"
QF=$(abspath "$1")
need_designer "$QF"
DISK="$WORK/c"
mkdir "$DISK"
mount -t tmpfs -o size=64k tmpfs "$DISK" 2>/dev/null || {
  echo "skipped: cannot mount a tmpfs here"
  exit 77
}
trap 'umount -l "$DISK"; cleanup' EXIT

# qf starts xelo1 on a new image with its block file on the small disk;
# the disk is spoilt as given while the painter runs; then QUIT.
run_and_quit() {
  local spoil=$1
  rm -f "$DISK/b.blk" "$DISK/filler"
  T kill-server 2>/dev/null || true
  start 80 25 sh -c "cd '$DISK' && '$QF' --image NEW --mode 1 --function 1 --block '$DISK/b.blk' --run"
  wait_for "Press <ESC>" 10
  $spoil
  T send-keys -t e2e -H 1b
  wait_for "QUIT"
  T send-keys -t e2e Q
}

fill() { dd if=/dev/zero of="$DISK/filler" bs=4k status=none 2>/dev/null || true; }
run_and_quit fill
wait_for "left without saving" 10
wait_for "run_marker 0  quit_code -14" 5
# The image's lock file stays: it is never deleted.
[ "$(LC_ALL=C ls "$DISK")" = "$(printf 'NEW.LCK\nb.blk\nfiller')" ] ||
  fail "files left on the full disk: $(ls "$DISK")"
T send-keys -t e2e -H 1b
[ "$(wait_dead)" = 0 ] || fail "qf did not end normally after the full disk"
echo "ok: full disk, block rewritten in place"

read_only() { mount -o remount,ro "$DISK"; }
run_and_quit read_only
wait_for "The codes of this run could not be handed back to QF" 10
wait_for "cannot write block file .*Read-only file system"
T send-keys -t e2e x
wait_for "The designer could not hand its codes back" 10
wait_for "QF - main menu"
T send-keys -t e2e -H 1b
[ "$(wait_dead)" = 0 ] || fail "qf did not end normally after the read-only disk"
mount -o remount,rw "$DISK"
echo "ok: read-only disk, qf told the codes were not handed back"
