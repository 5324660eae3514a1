#!/usr/bin/env bash
# Configuring without GoogleTest turns the tests off with a message and still
# builds the programs.
# Usage: no_gtest.sh SOURCE_DIR
set -uo pipefail
SRC=$1
build=$(mktemp -d "${TMPDIR:-/tmp}/xelo-nogtest.XXXXXX")
trap 'rm -rf "$build"' EXIT
out=$(cmake -S "$SRC" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON 2>&1) || { echo "$out"; echo "FAIL: configure"; exit 1; }
grep -q "GoogleTest not found.*XELO_TESTS is off" <<<"$out" || { echo "$out"; echo "FAIL: no message"; exit 1; }
cmake --build "$build" -j 2 --target sheetlaunch >/dev/null || { echo "FAIL: build"; exit 1; }
[ -x "$build/bin/sheetlaunch" ] || { echo "FAIL: no program"; exit 1; }
[ -z "$(ctest --test-dir "$build" -N 2>/dev/null | grep 'Test *#')" ] || { echo "FAIL: tests defined"; exit 1; }
echo "ok: configured and built without GoogleTest"
