#!/usr/bin/env bash
# The Debian package: built by cpack from the build tree, its dependencies
# declared, installed with apt-get on this machine, run (versions, the man
# pages, F1 finding the help file in /usr/share/xelo1), and removed again.
# It changes the machine, so it runs only as root with XELO_PACKAGE_TEST=1
# (.ci/run sets it) and never where a xelo1 package is installed already.
# Usage: deb.sh BUILD_DIR   (exit 77: skipped)
BUILD=$(cd "$1" && pwd)
skip() {
  echo "skipped: $*"
  exit 77
}
[ "$(id -u)" = 0 ] || skip "not root"
[ "${XELO_PACKAGE_TEST:-}" = 1 ] || skip "XELO_PACKAGE_TEST is not 1 (set by .ci/run)"
for t in apt-get dpkg-deb dpkg-shlibdeps cpack file; do
  command -v "$t" >/dev/null || skip "no $t"
done
if dpkg-query -W -f='${Status}' xelo1 2>/dev/null | grep -q "ok installed"; then
  skip "a xelo1 package is installed already: left alone"
fi

. "$(dirname "$0")/../e2e/lib.sh"
installed=0
remove_package() {
  if [ "$installed" = 1 ]; then
    DEBIAN_FRONTEND=noninteractive apt-get remove --purge -y -qq xelo1 >/dev/null 2>&1 || true
    installed=0
  fi
}
trap 'remove_package; cleanup' EXIT

cpack -G DEB --config "$BUILD/CPackConfig.cmake" -B "$WORK/pkg" >"$WORK/cpack.log" 2>&1 ||
  { cat "$WORK/cpack.log"; fail "cpack"; }
deb=$(ls "$WORK"/pkg/xelo1_*.deb 2>/dev/null | head -1)
[ -n "$deb" ] || fail "no package built"
depends=$(dpkg-deb -f "$deb" Depends)
# The terminal database library is linked in where its static form exists
# (xelo1 is linked statically whole), so only the C and C++ libraries are
# sure to be named.
for lib in libc6 libstdc++6; do
  echo "$depends" | grep -q "$lib" || fail "Depends lacks $lib: $depends"
done
contents=$(dpkg-deb -c "$deb")
for f in usr/bin/xelo1 usr/bin/qf usr/bin/sheetlaunch usr/bin/xelo-img usr/share/xelo1/xelodoc1.seq \
  usr/share/xelo1/demo/DEMO.IMG usr/share/man/man1/xelo1.1 usr/share/man/man1/qf.1 \
  usr/share/man/man1/sheetlaunch.1 usr/share/man/man1/xelo-img.1 usr/share/man/man5/xelo-img.5; do
  echo "$contents" | grep -q "\./$f\$" || fail "the package lacks $f"
done

(cd "$WORK/pkg" && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
  "./$(basename "$deb")") >"$WORK/apt.log" 2>&1 || { cat "$WORK/apt.log"; fail "apt-get install"; }
installed=1
for p in xelo1 qf sheetlaunch; do
  "/usr/bin/$p" --version | grep -q "^$p " || fail "$p --version"
  file "/usr/bin/$p" | grep -q ", stripped" || fail "/usr/bin/$p is not stripped"
done

mkdir "$WORK/data"
cp /usr/share/xelo1/demo/DEMO.IMG "$WORK/data/"
start 80 25 env -C "$WORK/data" /usr/bin/qf --image DEMO --mode 3 --function 1 \
  --block "$WORK/demo.blk" --run
wait_for "CUSTOMER ORDER ENTRY" 10
T send-keys -t e2e F1
wait_for "XELO1 HELP - THE PAINTER \(page 1 of 7\)" 10
T kill-server

remove_package
[ ! -e /usr/bin/xelo1 ] || fail "/usr/bin/xelo1 left after removal"
[ ! -e /usr/share/xelo1 ] || fail "/usr/share/xelo1 left after removal"
echo "ok: package built, installed with apt-get, run and removed"
