#!/usr/bin/env bash
# Clerks at once: two xelo-entry processes store 200 records each into one
# sheet, keys fed to all together; then every clerk tries one value of the
# unique field. Every row is whole and of one clerk, each clerk's in its
# order, and the value tried by all is stored once, every other clerk told.
# With PG-CLUSTER (pg_cluster_run): four clerks store 100 records each (99
# and the shared one) into one table of a private cluster, read back with
# psql: 400 rows less the three refused.
# Usage: entry_clerks.sh XELO-ENTRY XELO-IMG [PG-CLUSTER]
if [ -n "${3:-}" ] && [ -z "${XELO_PG_URI:-}" ]; then exec "$3" bash "$0" "$@"; fi
. "$(dirname "$0")/lib.sh"
ENTRY=$(abspath "$1")
IMG=$(abspath "$2")
FIX=$(cd "$(dirname "$0")/entry" && pwd)
if [ -z "${XELO_PG_URI:-}" ]; then
  K=2 N=200 SHEET=()
  # The header, then the rows.
  sheet_text() { cat "$WORK/CLERKS.CSV" 2>/dev/null; }
else
  K=4 N=99 SHEET=(--sheet "$XELO_PG_URI")
  sql() { psql -X -q -At -h "$XELO_PG_HOST" -U xelo -d xelo "$@"; }
  # The table as the sheet would hold it.
  sheet_text() {
    { echo "NAME,ID"
      sql -c "COPY (SELECT name, id FROM clerks ORDER BY xelo_row_number) TO STDOUT (FORMAT csv)" \
        2>/dev/null; } | sed 's/$/\r/'
  }
fi
ROWS=$((K * N + 1))  # each clerk's own and the shared one

echo 'set -sg escape-time 10' >>"$WORK/tmux.conf"
"$IMG" import "$FIX/CLERKS.json" -o "$WORK/CLERKS.IMG"

clerk() {  # clerk C: a session of its own, its exit status in WORK/status.C
  T new-session -d -s "c$1" -x 80 -y 25 -c "$WORK" \
    sh -c '"$@"; echo $? >"$0.tmp" && mv "$0.tmp" "$0"' "$WORK/status.$1" "$ENTRY" \
    "${SHEET[@]}" CLERKS.IMG
}
pane() { T capture-pane -p -t "c$1"; }
wait_pane() {  # wait_pane C REGEX
  local tries=400
  while ((tries-- > 0)); do
    pane "$1" | grep -qE -- "$2" && return 0
    sleep 0.05
  done
  echo "--- clerk $1:" >&2 && pane "$1" >&2
  fail "clerk $1: timed out waiting for /$2/"
}
type_records() {  # type_records C: N records, each with one tmux command
  local i
  for ((i = 1; i <= N; i++)); do
    printf -v name 'clerk %d, record %03d "%d"' "$1" "$i" "$1"
    T send-keys -t "c$1" -l "$name" \; send-keys -t "c$1" Tab \; \
      send-keys -t "c$1" -l "$(($1 * 1000 + i))" \; send-keys -t "c$1" F10
  done
  T send-keys -t "c$1" -l "clerk $1 tries the shared id" \; send-keys -t "c$1" Tab \; \
    send-keys -t "c$1" -l 999999 \; send-keys -t "c$1" F10
}
told() {  # the clerks told the shared id was taken
  local c
  for ((c = 1; c <= K; c++)); do
    if pane "$c" | grep -q "^Unique: 999999"; then echo "$c"; fi
  done
}

for ((c = 1; c <= K; c++)); do clerk "$c"; done
for ((c = 1; c <= K; c++)); do wait_pane "$c" "^NAME: text"; done
for ((c = 1; c <= K; c++)); do type_records "$c" & done
wait

# Every clerk's stores end: the header, each clerk's rows and the shared one.
tries=600
while (($(sheet_text | wc -l) < ROWS + 1)) && ((tries-- > 0)); do sleep 0.1; done
tries=40
while (($(told | wc -l) < K - 1)) && ((tries-- > 0)); do sleep 0.1; done
losers=$(told)
(($(wc -w <<<"$losers") == K - 1)) || {
  for ((c = 1; c <= K; c++)); do pane "$c" >&2; done
  fail "not every other clerk was told the shared id was taken: told ${losers:-none}"
}
for ((winner = 1; winner <= K; winner++)); do grep -qw "$winner" <<<"$losers" || break; done
wait_pane "$winner" "^Row [0-9]+ stored"

sleep 0.3
for ((c = 1; c <= K; c++)); do T send-keys -t "c$c" Escape; done
for c in $losers; do
  wait_pane "$c" "^Leave without storing this record"
  T send-keys -t "c$c" y
done
for ((c = 1; c <= K; c++)); do
  tries=100
  while [ ! -e "$WORK/status.$c" ] && ((tries-- > 0)); do sleep 0.05; done
  [ "$(cat "$WORK/status.$c" 2>/dev/null)" = 0 ] || fail "clerk $c did not end with status 0"
done

sheet="$WORK/sheet.txt"
sheet_text >"$sheet"
[ "$(head -n 1 "$sheet")" = $'NAME,ID\r' ] || fail "the header is $(head -n 1 "$sheet" | cat -A)"
[ "$(wc -l <"$sheet")" = $((ROWS + 1)) ] || fail "$(wc -l <"$sheet") lines, not $((ROWS + 1))"
# Whole rows only: each the name quoted (its comma and quotes), the id.
bad=$(tail -n +2 "$sheet" | grep -cvE '^("clerk [1-'$K'], record [0-9]{3} ""[1-'$K']""",[1-'$K'][0-9]{3}|clerk [1-'$K'] tries the shared id,999999)'$'\r$' || true)
[ "$bad" = 0 ] || fail "$bad rows are cut or mixed"
for ((c = 1; c <= K; c++)); do
  want=$(for ((i = 1; i <= N; i++)); do printf '"clerk %d, record %03d ""%d""",%d\r\n' "$c" "$i" "$c" "$((c * 1000 + i))"; done)
  got=$(grep "^\"clerk $c," "$sheet")
  [ "$got" = "$want" ] || fail "clerk $c's rows are not its $N records in order"
done
[ "$(grep -c ',999999' "$sheet")" = 1 ] || fail "the shared id is not stored once"
grep -q "^clerk $winner tries the shared id,999999" "$sheet" || fail "the shared id is not the winner's"
echo "ok: $ROWS rows, the clerks' own and the shared id once; clerks $(tr '\n' ' ' <<<"$losers")were told"
