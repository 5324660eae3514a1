#!/usr/bin/env bash
# The designer started without qf beside it: when it hands back it shows
# "Can't find program QF.EXE." and ends with a non-zero status, the
# terminal put back.
# Usage: solong.sh XELO1
. "$(dirname "$0")/lib.sh"
XELO1=$(abspath "$1")
mkdir "$WORK/alone"
ln -s "$XELO1" "$WORK/alone/xelo1"

# A block with an image mode the designer refuses: it shows why, waits for
# a key, and hands back at once.
printf '\0%.0s' $(seq 1 96) >"$WORK/b.blk"
printf '\x63' | dd of="$WORK/b.blk" bs=1 seek=42 conv=notrunc status=none
before=$(md5sum <"$WORK/b.blk")

start 80 25 sh -c "'$WORK/alone/xelo1' '$WORK/b.blk' 2>'$WORK/err'"
wait_for "Image mode 99 is unknown" 10
T send-keys -t e2e x
wait_for "Can't find program QF.EXE." 5
status=$(wait_dead 10)
[ "$status" != 0 ] || fail "xelo1 ended with status 0 without qf"
grep -q "Can't find program QF.EXE." "$WORK/err" || fail "no message on standard error"
[ "$(md5sum <"$WORK/b.blk")" = "$before" ] || fail "the block of a refused image mode was changed"
echo "ok: no qf beside xelo1"
