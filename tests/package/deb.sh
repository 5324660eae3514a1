#!/usr/bin/env bash
# The Debian package: built by cpack from the build tree, passed by lintian
# with no error and no warning, its dependencies and files as the build's
# installed.txt says, installed with apt-get on this machine, run (versions,
# the programs dynamically linked and stripped, apropos finding every
# manual page, F1 finding the help file in /usr/share/xelo1), and purged.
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
for t in apt-get dpkg-deb dpkg-shlibdeps cpack file lintian mandb apropos; do
  command -v "$t" >/dev/null || skip "no $t"
done
if dpkg-query -W -f='${Status}' xelo1 2>/dev/null | grep -q "ok installed"; then
  skip "a xelo1 package is installed already: left alone"
fi

had_xelo=0
getent passwd xelo >/dev/null && had_xelo=1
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

# Every tag lintian knows, info and pedantic ones shown too; an error or a
# warning fails. Overrides in the package say why they are there.
status=0
lintian --display-info --pedantic --display-experimental --fail-on error,warning "$deb" \
  >"$WORK/lintian.log" 2>&1 || status=$?
cat "$WORK/lintian.log"
# 1: lintian itself failed; 2: an error or a warning.
[ "$status" != 1 ] || fail "lintian did not run"
[ "$status" = 0 ] && ! grep -qE '^[EW]: ' "$WORK/lintian.log" || fail "lintian: errors or warnings"
# The designer's own words, kept as they stood, are overridden for every
# program that shows them.
! grep -q "^I: .* spelling-error-in-binary " "$WORK/lintian.log" || fail "lintian: a spelling not overridden"

depends=$(dpkg-deb -f "$deb" Depends)
# xelo-entry's database sheet is part of the package: libpq5 with it.
for lib in libc6 libstdc++6 libtinfo6 libpq5; do
  grep -q "$lib" <<<"$depends" || fail "Depends lacks $lib: $depends"
done
version=$(dpkg-deb -f "$deb" Version)
mkdir "$WORK/root"
dpkg-deb -x "$deb" "$WORK/root"
head -1 <(zcat "$WORK/root/usr/share/doc/xelo1/changelog.gz") | grep -qF "xelo1 ($version) " ||
  fail "the changelog's last entry is not version $version"
files=$(sed 's|^|usr/|' "$BUILD/installed.txt")
for f in usr/bin/xelo1 usr/bin/qf usr/bin/sheetlaunch usr/bin/xelo-img usr/share/xelo1/xelodoc1.seq \
  usr/share/xelo1/demo/DEMO.IMG usr/share/man/man1/xelo1.1.gz usr/share/man/man1/qf.1.gz \
  usr/share/man/man1/sheetlaunch.1.gz usr/share/man/man1/xelo-img.1.gz \
  usr/share/man/man5/xelo-img.5.gz usr/share/doc/xelo1/copyright usr/share/doc/xelo1/changelog.gz \
  usr/share/doc/xelo1/README.md.gz $files; do
  [ -f "$WORK/root/$f" ] || fail "the package lacks $f"
done
if grep -qx bin/xelo-web "$BUILD/installed.txt"; then
  [ -f "$WORK/root/usr/lib/systemd/system/xelo-web@.service" ] || fail "the package lacks xelo-web's unit"
  grep -q adduser <<<"$depends" || fail "Depends lacks adduser, which the postinst runs: $depends"
fi

(cd "$WORK/pkg" && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
  "./$(basename "$deb")") >"$WORK/apt.log" 2>&1 || { cat "$WORK/apt.log"; fail "apt-get install"; }
installed=1
web=0
grep -qx bin/xelo-web "$BUILD/installed.txt" && web=1
if [ "$web" = 1 ]; then
  # The service's user and group, made by the postinst; the unit as
  # systemd reads it, for an instance that is a directory of images.
  getent passwd xelo >/dev/null && getent group xelo >/dev/null || fail "no system user xelo"
  [ "$(id -gn xelo)" = xelo ] || fail "the user xelo is not in the group xelo"
  if command -v systemd-analyze >/dev/null; then
    mkdir "$WORK/forms"
    unit="$WORK/$(systemd-escape --template xelo-web@.service --path "$WORK/forms")"
    cp /usr/lib/systemd/system/xelo-web@.service "$unit"
    systemd-analyze verify "$unit" >"$WORK/verify.log" 2>&1 || { cat "$WORK/verify.log"; fail "systemd-analyze verify"; }
    [ ! -s "$WORK/verify.log" ] || { cat "$WORK/verify.log"; fail "systemd-analyze verify warns"; }
  fi
fi
for p in $(sed -n 's|^bin/||p' "$BUILD/installed.txt"); do
  "/usr/bin/$p" --version | grep -q "^$p " || fail "$p --version"
  out=$(file "/usr/bin/$p")
  grep -q ", dynamically linked" <<<"$out" || fail "/usr/bin/$p is not dynamically linked: $out"
  grep -q ", stripped" <<<"$out" || fail "/usr/bin/$p is not stripped: $out"
done

# The index as the package's trigger leaves it, brought up to date.
mandb -q
found=$(apropos xelo)
for page in $(sed -n 's|^share/man/man[1-9]/\(.*\)\.gz$|\1|p' "$BUILD/installed.txt"); do
  grep -qF "${page%.*} (${page##*.}) " <<<"$found" || fail "apropos xelo misses $page: $found"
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
# The system user stays after a purge, as Debian's packages leave theirs;
# the test takes away the one it made.
[ "$had_xelo" = 1 ] || deluser --quiet --system xelo >/dev/null 2>&1 || true
for f in $files; do
  [ ! -e "/$f" ] || fail "/$f left after removal"
done
[ ! -e /usr/share/xelo1 ] || fail "/usr/share/xelo1 left after removal"
[ ! -e /usr/share/doc/xelo1 ] || fail "/usr/share/doc/xelo1 left after removal"
echo "ok: package built, passed by lintian, installed with apt-get, run and purged"
