#!/usr/bin/env bash
# --help and --version of every program: on standard output with status 0,
# nothing on standard error, answered without a terminal (standard input,
# output and TERM all missing); a bad option is refused with status 2.
# Usage: options.sh BINDIR VERSION
set -uo pipefail
BIN=$1 VERSION=$2
status=0
work=$(mktemp -d "${TMPDIR:-/tmp}/xelo-opt.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"

# check PROGRAM ARGS WANT_STATUS STDOUT_REGEX STDERR_REGEX ('' for empty)
check() {
  local prog=$1 args=$2 want=$3 out_re=$4 err_re=$5 got
  # shellcheck disable=SC2086
  env -u TERM "$BIN/$prog" $args </dev/null >out 2>err
  got=$?
  local what="$prog $args"
  [ "$got" = "$want" ] || { echo "FAIL: $what: status $got, want $want"; status=1; }
  if [ -n "$out_re" ]; then
    grep -qE -- "$out_re" out || { echo "FAIL: $what: stdout lacks /$out_re/"; cat out; status=1; }
  else
    [ ! -s out ] || { echo "FAIL: $what: stdout not empty"; cat out; status=1; }
  fi
  if [ -n "$err_re" ]; then
    grep -qE -- "$err_re" err || { echo "FAIL: $what: stderr lacks /$err_re/"; cat err; status=1; }
  else
    [ ! -s err ] || { echo "FAIL: $what: stderr not empty"; cat err; status=1; }
  fi
}

v=${VERSION//./\\.}
check xelo1 --help 0 "^usage: xelo1 BLOCKFILE" ""
check xelo1 -h 0 "^usage: xelo1 BLOCKFILE" ""
check xelo1 --version 0 "^xelo1 .* $v\$" ""
check xelo1 --vers 0 "^xelo1 .* $v\$" ""
check xelo1 -V 0 "^xelo1 .* $v\$" ""
check xelo1 --bogus 2 "" "unknown option --bogus"
check xelo1 "" 2 "" "^usage: xelo1"
check xelo1 "a.blk b.blk" 2 "" "^usage: xelo1"
check xelo1 "-- -missing.blk" 1 "" "-missing\.blk"
check qf --help 0 "^usage: qf" ""
check qf --version 0 "^qf .* $v\$" ""
check qf --hel 0 "^usage: qf" ""
check qf --bogus 2 "" "unknown or ambiguous option: --bogus"
check sheetlaunch --help 0 "^usage: sheetlaunch" ""
check sheetlaunch --version 0 "^sheetlaunch .* $v\$" ""
# No option: the launcher's own message, exactly as ever.
check sheetlaunch "" 0 "^ {31}123\.COM not found" ""
check sheetlaunch "--bogus" 0 "^ {31}123\.COM not found" ""
check xelo-entry --help 0 "^usage: xelo-entry" ""
check xelo-entry --version 0 "^xelo-entry .* $v\$" ""
check xelo-entry --bogus 2 "" "unknown or ambiguous option: --bogus"
check xelo-entry "--row 1 X" 2 "" "row 1 holds the field names"
check xelo-entry "" 2 "" "no image named"
check xelo-entry missing 1 "" "missing\.IMG: No such file"
mkdir sub
check xelo-entry sub/missing 1 "" "^xelo-entry: sub/missing\.IMG: No such file"
check xelo-entry "$work/none/missing" 1 "" "^xelo-entry: $work/none/missing\.IMG: No such file"
if [ -x "$BIN/xelo-img" ]; then
  check xelo-img --help 0 "^usage: xelo-img show" ""
  check xelo-img "check --help" 0 "^usage: xelo-img check" ""
  check xelo-img --version 0 "^xelo-img .* $v\$" ""
  check xelo-img --bogus 2 "" "unknown option: --bogus"
  check xelo-img bogus 2 "" "unknown command: bogus"
fi
[ "$status" = 0 ] && echo "ok: options of xelo1, qf, sheetlaunch, xelo-entry and xelo-img"
exit $status
