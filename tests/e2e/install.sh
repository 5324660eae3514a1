#!/usr/bin/env bash
# cmake --install into a temporary prefix: the programs in bin, the help
# file and the demo under share/xelo1, the manual pages under share/man; run
# from a data directory without a help file, the installed designer finds the
# one in share/xelo1 (F1 shows it). A Release install is stripped.
# Usage: install.sh BUILD_DIR
. "$(dirname "$0")/lib.sh"
BUILD=$1
PREFIX=$WORK/prefix
cmake --install "$BUILD" --prefix "$PREFIX" >/dev/null || fail "cmake --install"
for f in bin/xelo1 bin/qf bin/sheetlaunch bin/xelo-img bin/xelo-entry share/xelo1/xelodoc1.seq share/xelo1/demo/DEMO.IMG \
  share/xelo1/demo/xelodoc1.seq share/man/man1/xelo1.1 share/man/man1/qf.1 \
  share/man/man1/sheetlaunch.1 share/man/man1/xelo-img.1 share/man/man5/xelo-img.5 \
  share/man/man1/xelo-entry.1; do
  [ -f "$PREFIX/$f" ] || fail "not installed: $f"
done
[ ! -e "$PREFIX/bin/xelodoc1.seq" ] || fail "the help file is installed in bin"
# The same build installed as a Release build is stripped; as built, not.
if command -v file >/dev/null; then
  cmake --install "$BUILD" --config Release --prefix "$WORK/release" >/dev/null ||
    fail "cmake --install --config Release"
  for p in xelo1 qf sheetlaunch; do
    file "$WORK/release/bin/$p" | grep -q ", stripped" || fail "Release install: $p not stripped"
  done
  file "$PREFIX/bin/xelo1" | grep -q "not stripped" || fail "a RelWithDebInfo install was stripped"
fi

mkdir "$WORK/data"
cp "$PREFIX/share/xelo1/demo/DEMO.IMG" "$WORK/data/"
start 80 25 env -C "$WORK/data" "$PREFIX/bin/qf" --image DEMO --mode 3 --function 1 \
  --block "$WORK/demo.blk" --run
wait_for "CUSTOMER ORDER ENTRY" 10
T send-keys -t e2e F1
wait_for "XELO1 HELP - THE PAINTER \(page 1 of 7\)" 10
screen_text | grep -q "not found" && fail "help file not found"
[ ! -e "$WORK/data/xelodoc1.seq" ] || fail "a help file appeared in the data directory"
echo "ok: installed into a prefix; the help file found from bin"
