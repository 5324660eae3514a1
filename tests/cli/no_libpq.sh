#!/usr/bin/env bash
# Built without libpq (-DXELO_POSTGRESQL=OFF, as where libpq-dev is
# missing), xelo-entry still takes CSV sheets and says of a connection
# string that this build has no database sheet, before anything else.
# Usage: no_libpq.sh SOURCE_DIR
set -uo pipefail
SRC=$1
build=$(mktemp -d "${TMPDIR:-/tmp}/xelo-nolibpq.XXXXXX")
trap 'rm -rf "$build"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
out=$(cmake -S "$SRC" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DXELO_TESTS=OFF \
  -DXELO_POSTGRESQL=OFF 2>&1) || { echo "$out"; fail "configure"; }
cmake --build "$build" -j 4 --target xelo-entry >"$build/build.log" 2>&1 ||
  { cat "$build/build.log"; fail "build"; }
entry="$build/bin/xelo-entry"
! ldd "$entry" | grep -q libpq || fail "linked with libpq all the same"
status=0
msg=$("$entry" --sheet "postgresql://db.example/sales" NONE.IMG 2>&1 </dev/null) || status=$?
[ "$status" = 1 ] || fail "a connection string: status $status: $msg"
[ "$msg" = "xelo-entry: this xelo-entry is built without PostgreSQL (libpq), so --sheet takes a CSV file only (./ before a file's name keeps it one)" ] ||
  fail "a connection string: $msg"
status=0
msg=$("$entry" --sheet ./a=b.csv NONE.IMG 2>&1 </dev/null) || status=$?
[ "$status" = 1 ] && [ "$msg" = "xelo-entry: NONE.IMG: No such file or directory" ] || fail "a CSV file: $status: $msg"
echo "ok: built without libpq, CSV sheets only"
