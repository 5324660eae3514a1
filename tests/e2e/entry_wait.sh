#!/usr/bin/env bash
# A start that finds another clerk's store under way (a process holds the
# sheet's lock): xelo-entry takes the terminal, says that it waits and
# why, echoes none of the keys typed meanwhile, and shows the form once the
# lock is let go. A start refused after such a wait puts the terminal back
# and says why on standard error.
# Usage: entry_wait.sh XELO-ENTRY XELO-IMG
. "$(dirname "$0")/lib.sh"
ENTRY=$(abspath "$1")
IMG=$(abspath "$2")
FIX=$(cd "$(dirname "$0")/entry" && pwd)

"$IMG" import "$FIX/CLERKS.json" -o "$WORK/CLERKS.IMG"
printf 'NAME,ID\r\n' >"$WORK/CLERKS.CSV"
: >"$WORK/CLERKS.CSV.lock"
HOLDER=
hold() {  # another clerk's store: the lock held until release
  rm -f "$WORK/held"
  # -o: the lock stays with flock alone, so it goes when flock is killed.
  flock -o "$WORK/CLERKS.CSV.lock" sh -c 'echo $$ >"$0.tmp" && mv "$0.tmp" "$0"; exec sleep 60' "$WORK/held" >/dev/null 2>&1 &
  HOLDER=$!
  local tries=100
  while [ ! -e "$WORK/held" ] && ((tries-- > 0)); do sleep 0.05; done
  [ -e "$WORK/held" ] || fail "the lock was not taken"
}
release() {
  [ -n "$HOLDER" ] || return 0
  kill "$(cat "$WORK/held")" "$HOLDER" 2>/dev/null || true
  wait "$HOLDER" 2>/dev/null || true
  HOLDER=
}
trap 'release; cleanup' EXIT

hold
start 80 25 "$ENTRY" CLERKS.IMG
wait_for "^Waiting for another clerk's store to end before reading CLERKS.CSV"
T send-keys -t e2e -l "Er" \; send-keys -t e2e F10 Enter
sleep 0.3
if screen_text | grep -q "Er"; then fail "the keys typed while waiting were echoed"; fi
release
wait_for "^NAME: text"
[ "$(screen_text | grep -c "Er")" = 0 ] || fail "the keys typed while waiting reached the form"
T send-keys -t e2e Escape
[ "$(wait_dead)" = 0 ] || fail "xelo-entry did not end with status 0"

# Refused after the wait: the terminal given back, the words on standard error.
hold
start 80 25 sh -c '"$0" --row 5 CLERKS.IMG 2>err.txt' "$ENTRY"
wait_for "^Waiting for another clerk's store"
release
[ "$(wait_dead)" = 1 ] || fail "a refused start did not end with status 1"
grep -qx "xelo-entry: CLERKS.CSV has no row 5: its last row is 1" "$WORK/err.txt" ||
  fail "standard error: $(cat "$WORK/err.txt")"
echo "ok: the wait said on the screen, no key echoed, the form after it; a refusal on stderr"
