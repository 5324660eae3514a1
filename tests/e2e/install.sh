#!/usr/bin/env bash
# cmake --install into a temporary prefix: the programs in bin, the help
# file and the demo under share/xelo1, the manual pages compressed under
# share/man, the documents in share/doc/xelo1, and every file of the build's
# installed.txt; each program has its manual page. Run from a data directory
# without a help file, the installed designer finds the one in share/xelo1
# (F1 shows it). Installed as a Release build the programs are stripped, as
# any other build not, whatever this build's own type.
# Usage: install.sh BUILD_DIR
. "$(dirname "$0")/lib.sh"
BUILD=$1
PREFIX=$WORK/prefix
cache() { sed -n "s/^$1:[A-Z]*=//p" "$BUILD/CMakeCache.txt"; }
cmake --install "$BUILD" --prefix "$PREFIX" >/dev/null || fail "cmake --install"
for f in bin/xelo1 bin/qf bin/sheetlaunch bin/xelo-img share/xelo1/xelodoc1.seq share/xelo1/demo/DEMO.IMG \
  share/xelo1/demo/xelodoc1.seq share/man/man1/xelo1.1.gz share/man/man1/qf.1.gz \
  share/man/man1/sheetlaunch.1.gz share/man/man1/xelo-img.1.gz share/man/man5/xelo-img.5.gz \
  share/doc/xelo1/README.md.gz share/doc/xelo1/copyright share/doc/xelo1/changelog.gz \
  $(cat "$BUILD/installed.txt"); do
  [ -f "$PREFIX/$f" ] || fail "not installed: $f"
  case $f in *.gz) gzip -t "$PREFIX/$f" || fail "not gzip: $f" ;; esac
done
for p in $(sed -n 's|^bin/||p' "$BUILD/installed.txt"); do
  [ -f "$PREFIX/share/man/man1/$p.1.gz" ] || fail "$p has no manual page"
done
[ ! -e "$PREFIX/bin/xelodoc1.seq" ] || fail "the help file is installed in bin"
[ ! -e "$PREFIX/share/lintian" ] || fail "the package's lintian overrides are installed"

# Stripped when installed as a Release build (unless XELO_INSTALL_STRIP is
# off), else not; the install without --config is as the build's type.
programs=$(sed -n 's|^bin/||p' "$BUILD/installed.txt")
# check_strip DIR CONFIG
check_strip() {
  local want=0 p out
  case $2 in Release | MinSizeRel) [ "$(cache XELO_INSTALL_STRIP)" = OFF ] || want=1 ;; esac
  for p in $programs; do
    out=$(file "$1/bin/$p")
    if [ "$want" = 1 ]; then
      grep -q ", stripped" <<<"$out" || fail "$2 install: $p not stripped: $out"
      # The compiler's notes go too, as Debian strips.
      ! grep -q '\.comment' <<<"$(readelf -S "$1/bin/$p")" || fail "$2 install: $p keeps .comment"
    else
      grep -q "not stripped" <<<"$out" || fail "$2 install: $p stripped: $out"
    fi
  done
}
if command -v file >/dev/null; then
  check_strip "$PREFIX" "$(cache CMAKE_BUILD_TYPE)"
  for config in Release RelWithDebInfo; do
    cmake --install "$BUILD" --config $config --prefix "$WORK/$config" >/dev/null ||
      fail "cmake --install --config $config"
    check_strip "$WORK/$config" $config
  done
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
