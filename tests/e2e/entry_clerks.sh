#!/usr/bin/env bash
# Two clerks at once: two xelo-entry processes store 200 records each into
# one sheet, keys fed to both together; then both try one value of the
# unique field. Every row is whole and of one clerk, each clerk's in its
# order, and the value tried by both is stored once, the other clerk told.
# Usage: entry_clerks.sh XELO-ENTRY XELO-IMG
. "$(dirname "$0")/lib.sh"
ENTRY=$(abspath "$1")
IMG=$(abspath "$2")
FIX=$(cd "$(dirname "$0")/entry" && pwd)
N=200

echo 'set -sg escape-time 10' >>"$WORK/tmux.conf"
"$IMG" import "$FIX/CLERKS.json" -o "$WORK/CLERKS.IMG"

clerk() {  # clerk K: a session of its own, its exit status in WORK/status.K
  T new-session -d -s "c$1" -x 80 -y 25 -c "$WORK" \
    sh -c '"$@"; echo $? >"$0.tmp" && mv "$0.tmp" "$0"' "$WORK/status.$1" "$ENTRY" CLERKS.IMG
}
pane() { T capture-pane -p -t "c$1"; }
wait_pane() {  # wait_pane K REGEX
  local tries=400
  while ((tries-- > 0)); do
    pane "$1" | grep -qE -- "$2" && return 0
    sleep 0.05
  done
  echo "--- clerk $1:" >&2 && pane "$1" >&2
  fail "clerk $1: timed out waiting for /$2/"
}
type_records() {  # type_records K: N records, each with one tmux command
  local i
  for ((i = 1; i <= N; i++)); do
    printf -v name 'clerk %d, record %03d "%d"' "$1" "$i" "$1"
    T send-keys -t "c$1" -l "$name" \; send-keys -t "c$1" Tab \; \
      send-keys -t "c$1" -l "$(($1 * 1000 + i))" \; send-keys -t "c$1" F10
  done
  T send-keys -t "c$1" -l "clerk $1 tries the shared id" \; send-keys -t "c$1" Tab \; \
    send-keys -t "c$1" -l 999999 \; send-keys -t "c$1" F10
}

clerk 1 && clerk 2
wait_pane 1 "^NAME: text"
wait_pane 2 "^NAME: text"
type_records 1 &
type_records 2 &
wait

# Both clerks' stores end: the header, 2 x N rows and the shared one.
tries=600
while (($(wc -l <"$WORK/CLERKS.CSV") < 2 * N + 2)) && ((tries-- > 0)); do sleep 0.1; done
for k in 1 2; do
  pane "$k" | grep -q "^Unique: 999999" && loser=$k
done
[ -n "${loser:-}" ] || { sleep 1; for k in 1 2; do pane "$k" | grep -q "^Unique: 999999" && loser=$k; done; }
[ -n "${loser:-}" ] || { pane 1 >&2; pane 2 >&2; fail "no clerk was told the shared id was taken"; }
winner=$((3 - loser))
wait_pane "$winner" "^Row $((2 * N + 2)) stored|^Row [0-9]+ stored"

sleep 0.3
T send-keys -t "c$winner" Escape
T send-keys -t "c$loser" Escape
wait_pane "$loser" "^Leave without storing this record"
T send-keys -t "c$loser" y Enter
for k in 1 2; do
  tries=100
  while [ ! -e "$WORK/status.$k" ] && ((tries-- > 0)); do sleep 0.05; done
  [ "$(cat "$WORK/status.$k" 2>/dev/null)" = 0 ] || fail "clerk $k did not end with status 0"
done

sheet="$WORK/CLERKS.CSV"
[ "$(head -n 1 "$sheet")" = $'NAME,ID\r' ] || fail "the header is $(head -n 1 "$sheet" | cat -A)"
[ "$(wc -l <"$sheet")" = $((2 * N + 2)) ] || fail "$(wc -l <"$sheet") lines, not $((2 * N + 2))"
# Whole rows only: each the name quoted (its comma and quotes), the id.
bad=$(tail -n +2 "$sheet" | grep -cvE '^("clerk [12], record [0-9]{3} ""[12]""",[12][0-9]{3}|clerk [12] tries the shared id,999999)'$'\r$' || true)
[ "$bad" = 0 ] || fail "$bad rows are cut or mixed"
for k in 1 2; do
  want=$(for ((i = 1; i <= N; i++)); do printf '"clerk %d, record %03d ""%d""",%d\r\n' "$k" "$i" "$k" "$((k * 1000 + i))"; done)
  got=$(grep "^\"clerk $k," "$sheet")
  [ "$got" = "$want" ] || fail "clerk $k's rows are not its $N records in order"
done
[ "$(grep -c ',999999' "$sheet")" = 1 ] || fail "the shared id is not stored once"
grep -q "^clerk $winner tries the shared id,999999" "$sheet" || fail "the shared id is not the winner's"
echo "ok: $((2 * N)) rows and the shared id once; clerk $loser was told"
