#!/usr/bin/env bash
# qf --run writes the block file and replaces itself by the xelo1 beside it;
# a stand-in xelo1 records how it was started.
# Usage: run.sh QF
. "$(dirname "$0")/lib.sh"
QF=$(abspath "$1")

mkdir -p "$WORK/bin" "$WORK/xdg"
chmod 700 "$WORK/xdg"
cp "$QF" "$WORK/bin/qf"
cat >"$WORK/bin/xelo1" <<END
#!/bin/sh
echo "\$0|\$#|\$1" >"$WORK/started"
cp "\$1" "$WORK/seen.blk"
END
chmod +x "$WORK/bin/xelo1"

# u16 FILE OFFSET: the little-endian 16-bit number at OFFSET.
u16() { od -An -tu2 -j "$2" -N 2 --endian=little "$1" | tr -d ' '; }
# text FILE ITEM_OFFSET: the characters a text item points to.
text() { dd if="$1" bs=1 skip="$(u16 "$1" "$2")" count="$(u16 "$1" $(($2 + 2)))" 2>/dev/null; }

cd "$WORK"
XDG_RUNTIME_DIR="$WORK/xdg" ./bin/qf --image DEMO --mode 3 --function 2 --number 4 \
  --queue 'Y;N' --printer COM1: --colours 0,7,15,4,14 --run </dev/null
blk=$(cut -d'|' -f3 started)
[[ $blk =~ ^$WORK/xdg/xelo1/qf-[a-z0-9]{6}\.blk$ ]] || fail "block file $blk"
[ "$(cat started)" = "./bin/xelo1|1|$blk" ] || fail "xelo1 started as: $(cat started)"
cmp -s "$blk" seen.blk || fail "the block changed after the start"
[ "$(stat -c %a "$blk")" = 600 ] || fail "block file mode $(stat -c %a "$blk")"
for check in "42 3" "44 2" "92 4" "22 0" "30 7" "24 15" "26 4" "36 14" "40 0" "66 0" "68 0"; do
  set -- $check
  [ "$(u16 "$blk" "$1")" = "$2" ] || fail "offset $1: want $2, got $(u16 "$blk" "$1")"
done
[ "$(text "$blk" 84)" = DEMO ] || fail "image_name: $(text "$blk" 84)"
[ "$(text "$blk" 0)" = "Y;N" ] || fail "answer_queue: $(text "$blk" 0)"
[ "$(text "$blk" 18)" = COM1: ] || fail "printer_device: $(text "$blk" 18)"
[ "$(text "$blk" 10)" = C: ] || fail "data_path: $(text "$blk" 10)"
echo "ok: --run wrote the block and started xelo1"

# A block file that is not a block is refused and left alone.
printf 'short' >bad.blk
set +e
./bin/qf --image DEMO --run --block bad.blk 2>err </dev/null
rc=$?
set -e
[ $rc -ne 0 ] && grep -q "shorter" err || fail "bad block: status $rc, $(cat err)"
[ "$(cat bad.blk)" = short ] || fail "the bad block file was changed"
# Without xelo1 beside it, nothing is written.
rm bin/xelo1
set +e
./bin/qf --image DEMO --run --block new.blk 2>err </dev/null
rc=$?
set -e
[ $rc -ne 0 ] && grep -q "Can't find program xelo1" err || fail "no xelo1: status $rc, $(cat err)"
[ ! -e new.blk ] || fail "a block was written although xelo1 is missing"
# A new image named as an existing image file: refused without --replace,
# nothing written.
printf 'image' >OLD.IMG
cp "$QF" bin/qf  # xelo1 back beside it
cat >"$WORK/bin/xelo1" <<END
#!/bin/sh
echo "\$1" >"$WORK/started"
END
chmod +x bin/xelo1
rm -f started
set +e
./bin/qf --image OLD --mode 1 --block old.blk --run 2>err </dev/null
rc=$?
set -e
[ $rc = 1 ] && grep -q "OLD.IMG exists.*--replace" err || fail "mode 1 over OLD.IMG: status $rc, $(cat err)"
[ ! -e old.blk ] && [ ! -e started ] || fail "a refused new image was started"
./bin/qf --image OLD --mode 1 --block old.blk --run --replace </dev/null
[ "$(cat started)" = old.blk ] || fail "--replace did not start the designer"
[ "$(cat OLD.IMG)" = image ] || fail "OLD.IMG was changed"
echo "ok: refusals"
