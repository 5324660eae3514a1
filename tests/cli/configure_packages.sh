#!/usr/bin/env bash
# The configure step names the Debian package of each library it cannot
# find. Without CLI11 or nlohmann-json it goes on without xelo-img (no
# program, no manual pages) and says so; without tinfo, pkg-config or, for
# the tests, vterm it stops.
# Usage: configure_packages.sh SOURCE_DIR
set -uo pipefail
SRC=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/xelo-packages.XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
# pkg-config that finds tinfo alone, and one that finds nothing.
mkdir "$work/tinfo-only" "$work/none"
cp "$(pkg-config --variable pcfiledir tinfo)/tinfo.pc" "$work/tinfo-only/" || fail "no tinfo.pc here"

# ARGS (PKG_CONFIG_LIBDIR=DIR first: pkg-config looks in that directory
# alone) | STATUS (0 or "fails") | a line the output must hold
n=0
while IFS='|' read -r args want says; do
  [ -n "$args" ] || continue
  n=$((n + 1))
  build=$work/b$n
  libdir=()
  if [[ $args =~ ^PKG_CONFIG_LIBDIR=([a-z-]+)\ (.*)$ ]]; then
    libdir=("PKG_CONFIG_LIBDIR=$work/${BASH_REMATCH[1]}")
    args=${BASH_REMATCH[2]}
  fi
  # shellcheck disable=SC2086
  out=$(env "${libdir[@]}" cmake -S "$SRC" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release $args 2>&1)
  status=$?
  case $want in
    0) [ "$status" = 0 ] || { echo "$out"; fail "$args: configure failed"; } ;;
    fails) [ "$status" != 0 ] || { echo "$out"; fail "$args: configured all the same"; } ;;
  esac
  grep -qF -- "$says" <<<"$out" || { echo "$out"; fail "$args: no '$says'"; }
  [ "$want" = 0 ] || continue
  targets=$(ninja -C "$build" -t targets all 2>/dev/null | sed -n 's|^bin/\([^:]*\): .*|\1|p')
  for p in xelo1 qf sheetlaunch xelo-entry; do
    grep -qx "$p" <<<"$targets" || fail "$args: $p is not built"
  done
  ! grep -qx xelo-img <<<"$targets" || fail "$args: xelo-img is built"
  ! grep -q xelo-img "$build/installed.txt" || fail "$args: installs $(grep xelo-img "$build/installed.txt")"
  grep -qx share/man/man1/xelo-entry.1.gz "$build/installed.txt" || fail "$args: other pages left out"
done <<'CASES'
-DXELO_TESTS=OFF -DCMAKE_DISABLE_FIND_PACKAGE_CLI11=ON|0|-- CLI11 not found (Debian: libcli11-dev): xelo-img and its manual pages are not built
-DXELO_TESTS=OFF -DCMAKE_DISABLE_FIND_PACKAGE_nlohmann_json=ON|0|-- nlohmann-json not found (Debian: nlohmann-json3-dev): xelo-img and its manual pages are not built
PKG_CONFIG_LIBDIR=none -DXELO_TESTS=OFF|fails|tinfo not found (Debian: libncurses-dev)
PKG_CONFIG_LIBDIR=tinfo-only -DXELO_TESTS=ON|fails|vterm not found (Debian: libvterm-dev)
PKG_CONFIG_LIBDIR=tinfo-only -DXELO_TESTS=ON|fails|-- libpq not found (Debian: libpq-dev): xelo-entry takes CSV sheets only
-DXELO_TESTS=OFF -DCMAKE_DISABLE_FIND_PACKAGE_PkgConfig=ON|fails|pkg-config not found (Debian: pkg-config)
CASES
echo "ok: the configure step names the packages of what it cannot find"
