#!/usr/bin/env bash
# xelo-entry on an image with a field of each type and every check kind:
# each refused value leaves the sheet as it was; two records are stored
# and the sheet's bytes are the fixture's (the stamps from the program's
# own clock variable); then --row 2 edits a row and keeps the rest byte
# for byte.
# Last, qf's F5 runs xelo-entry on the image it names and comes back.
# With PG-CLUSTER (pg_cluster_run) the same keys fill in a table of a
# private cluster (--sheet postgresql://...) that holds the rows of the CSV
# case's first sheet; the table, read back with psql, holds what the CSV
# case's sheet holds at each step. Then a table that does not fit the image
# and a password on the command line are refused at the start.
# Usage: entry.sh XELO-ENTRY XELO-IMG QF [PG-CLUSTER]
if [ -n "${4:-}" ] && [ -z "${XELO_PG_URI:-}" ]; then exec "$4" bash "$0" "$@"; fi
. "$(dirname "$0")/lib.sh"
ENTRY=$(abspath "$1")
IMG=$(abspath "$2")
QF=$(abspath "$3")
FIX=$(cd "$(dirname "$0")/entry" && pwd)

# A lone Esc reaches the program at once.
echo 'set -sg escape-time 10' >>"$WORK/tmux.conf"
cp "$FIX/CODES.EXT" "$FIX/FORM.RNG" "$WORK/"
keys() { T send-keys -t e2e "$@"; }
text() { T send-keys -t e2e -l "$1"; }

if [ -z "${XELO_PG_URI:-}" ]; then
  "$IMG" import "$FIX/FORM.json" -o "$WORK/FORM.IMG"
  cp "$FIX/start.csv" "$WORK/FORM.CSV"
  SHEET=()
  NAME=FORM.CSV
  same_sheet() {  # same_sheet FIXTURE WHY
    cmp -s "$WORK/FORM.CSV" "$FIX/$1" || {
      diff <(cat -A "$FIX/$1") <(cat -A "$WORK/FORM.CSV") >&2 || true
      fail "$2: the sheet is not $1"
    }
  }
else
  # A table holds no cell outside the fields: the columns N and O that the
  # bound and the range read are display-only fields here.
  pad() { printf '%-80s' "$1"; }
  field() {  # field NAME TYPE LINE COLUMN LENGTH SHEET-COLUMN
    printf '{"name":"%s","type":"%s","line":%d,"column":%d,"length":%d,"sheet_column":"%s",' "$@"
    printf '"requirement":"D","help":"","check":{"kind":"none"}}'
  }
  sed -e "/\"  Remark : /{n;s/.*/  \"$(pad '  Max qty: !!!')\",/;n;s/.*/  \"$(pad '  Towns  : %%%%%%%%%%')\",/}" \
    -e "s/^ ]\$/  ,$(field MAXQTY I 25 12 3 N)\n  ,$(field TOWNS A 26 12 10 O)\n ]/" \
    "$FIX/FORM.json" >"$WORK/FORMDB.json"
  "$IMG" import "$WORK/FORMDB.json" -o "$WORK/FORM.IMG"
  sql() { psql -X -q -v ON_ERROR_STOP=1 -At -h "$XELO_PG_HOST" -U xelo -d xelo "$@"; }
  COLUMNS='name, code, size, qty, price, id, start, "end", town, added, edited, note, remark,
    maxqty, towns'
  # The table as the program makes it, loaded with the first sheet's rows.
  sql -c "CREATE TABLE form (
    xelo_row_number bigint GENERATED ALWAYS AS IDENTITY (START WITH 2) PRIMARY KEY,
    xelo_record_id uuid NOT NULL UNIQUE DEFAULT gen_random_uuid(),
    name text, code text, size text, qty bigint, price numeric, id bigint UNIQUE, start date,
    \"end\" date, town text, added date, edited time, note text, remark text, maxqty bigint,
    towns text)" -c "\\copy form ($COLUMNS) FROM '$FIX/start.csv' WITH (FORMAT csv, HEADER)"
  SHEET=(--sheet "$XELO_PG_URI")
  NAME="table form"
  # The table's rows and the fixture's, each without its empty last cells.
  table_rows() {
    sql -c "COPY (SELECT $COLUMNS FROM form ORDER BY xelo_row_number) TO STDOUT (FORMAT csv)" |
      sed 's/,*$//'
  }
  fixture_rows() { tail -n +2 "$FIX/$1" | sed 's/\r$//; s/,*$//'; }
  same_sheet() {  # same_sheet FIXTURE WHY
    diff <(fixture_rows "$1") <(table_rows) >&2 || fail "$2: the table does not hold $1's rows"
  }
fi
# refused TEXT: the message on row 25, and the sheet as it was.
refused() {
  wait_for "^$1"
  same_sheet start.csv "after \"$1\""
}
clear_field() { local i; for ((i = 0; i < $1; i++)); do keys BSpace; done; }

# said_last WORDS: the last line the run wrote to its error output, kept
# in WORK/said (a dead pane's screen is not kept here).
said_last() {
  [ "$(tail -n 1 "$WORK/said")" = "$1" ] || fail "said last: $(cat "$WORK/said"), not: $1"
}
start 80 25 env XELO_ENTRY_NOW=2026-12-25T10:30:00 sh -c '"$@" 2>"$0"' "$WORK/said" \
  "$ENTRY" "${SHEET[@]}" FORM.IMG
wait_for "^NAME: text, 20 wide, mandatory; no check"
wait_for "^New record: row 5 of $NAME +Page 1 of 2"

# Record 1: every check refuses once, then takes the corrected value.
keys F10
refused "Mandatory: NAME may not be left empty"
text "Acme, Ltd" && keys Enter
wait_for "^CODE: text, 4 wide, optional; one of the lines of C:CODES.EXT"
text "ZZ99" && keys Enter
refused "External file C:CODES.EXT: ZZ99 is not one of its lines"
clear_field 4 && text "CD34" && keys Enter
text "XL" && keys Enter
refused "List: SIZE must be one of S, M, L"
clear_field 2 && text "L" && keys Enter
text "60" && keys Enter
refused "Bounds: QTY must be at most !N2 \(50\)"
clear_field 2 && text "007" && keys Enter
wait_for "^PRICE: number"
wait_for "^  Qty    : 7 "
text "12.50" && keys Enter
text "100" && keys Enter
refused "Unique: 100 is stored already in column F \(ID\)"
keys BSpace && text "1" && keys Enter
text "12/1/2026" && keys Enter
text "11/30/2026" && keys Enter
refused "Bounds: END must be at least >START \(12/1/2026\)"
clear_field 10 && text "12/24/2026" && keys Enter
text "Bergen" && keys Enter
refused "Range TOWNS \(O2:O4\): Bergen is in none of its cells"
clear_field 6 && text "Rome" && keys Enter
wait_for "^REMARK: text, 20 wide, optional"
wait_for "Page 2 of 2"
wait_for "^  Note   : *$"
text "first café order" && keys F10
wait_for "^Row 5 stored in $NAME."
wait_for "^NAME: text"
wait_for "^  Name   : *$"

# Record 2: the mandatory fields only, stored from the middle of the form.
text 'Baker "Bob"' && keys Tab Tab Tab
text "3" && keys Tab Tab
text "102" && keys F10
wait_for "^Row 6 stored in $NAME."
keys Escape
[ "$(wait_dead)" = 0 ] || fail "xelo-entry did not end with status 0"
# Its last words, once the terminal is back, count what the run did.
said_last "2 records stored (rows 5-6), 0 edited, 0 deleted in $NAME"
same_sheet added.csv "two records"

# --row 2: the quantity changed; the time of edit stamped, the date of add
# and every cell of no field kept, the other rows byte for byte.
T kill-session -t e2e
start 80 25 env XELO_ENTRY_NOW=2026-12-26T08:00:00 sh -c '"$@" 2>"$0"' "$WORK/said" \
  "$ENTRY" "${SHEET[@]}" --row 2 FORM
wait_for "^Editing row 2 of $NAME"
wait_for "^  Name   : Old Co"
wait_for "^  Added  : 1/5/2026"
keys Tab Tab Tab
wait_for "^QTY: integer"
text "6" && keys F10
[ "$(wait_dead)" = 0 ] || fail "xelo-entry --row 2 did not end with status 0"
said_last "0 records stored, 1 edited, 0 deleted in $NAME"
same_sheet edited.csv "row 2 edited"

# Rows past the end are refused before the screen is taken.
status=0
out=$(cd "$WORK" && "$ENTRY" "${SHEET[@]}" --row 9 FORM.IMG 2>&1 </dev/null) || status=$?
[ "$status" = 1 ] || fail "--row 9: status $status"
[ "$out" = "xelo-entry: $NAME has no row 9: its last row is 6" ] || fail "--row 9: $out"
same_sheet edited.csv "a refused start"

# A hang-up with a record not yet stored stores nothing.
T kill-session -t e2e
start 80 25 "$ENTRY" "${SHEET[@]}" FORM.IMG
wait_for "^NAME: text"
text "Hung up" && keys Tab
wait_for "^CODE: text"
pid=$(pgrep -P "$(T display -p -t e2e '#{pane_pid}')")
kill -HUP "$pid"
[ "$(wait_dead)" = 129 ] || fail "a hang-up did not end xelo-entry by SIGHUP"
same_sheet edited.csv "a hang-up"

if [ -n "${XELO_PG_URI:-}" ]; then
  # A table that does not fit the image, and a password where every
  # clerk's command line would show it: refused before the screen.
  refused_start() {  # refused_start WORDS ARGS...: status 1, WORDS said
    local words=$1 status=0 out
    shift
    out=$(cd "$WORK" && "$ENTRY" "$@" FORM.IMG 2>&1 </dev/null) || status=$?
    [ "$status" = 1 ] || fail "$*: status $status"
    grep -qF -- "$words" <<<"$out" || fail "$*: $out"
    ! grep -q s3cret <<<"$out" || fail "the password was shown: $out"
  }
  sql -c "CREATE TABLE misfit (LIKE form INCLUDING ALL)" -c "ALTER TABLE misfit ALTER price TYPE text"
  refused_start 'The column "price" of table "misfit" is text (field PRICE), not numeric.' \
    "${SHEET[@]}" --table misfit
  [ "$(sql -c "SELECT count(*) FROM misfit")" = 0 ] || fail "a row went into the misfit table"
  refused_start "holds a password: give the password in PGPASSWORD or in ~/.pgpass" \
    --sheet "postgresql://xelo:s3cret@/xelo?host=$XELO_PG_HOST"
  refused_start 'database "nosuchdb" does not exist' --sheet "host=$XELO_PG_HOST user=xelo dbname=nosuchdb"
  same_sheet edited.csv "refused starts"

  # A store the server does not answer (another session holds the table):
  # row 25 says it waits, Esc gives it up with the record kept, and once
  # the table is free the next F10 stores it once.
  sql -c "BEGIN" -c "LOCK TABLE form IN EXCLUSIVE MODE" -c "SELECT pg_sleep(600)" >/dev/null 2>&1 &
  locker=$!
  locked() {
    sql -c "SELECT count(*) FROM pg_locks l JOIN pg_class c ON c.oid = l.relation
      WHERE c.relname = 'form' AND l.mode = 'ExclusiveLock' AND l.granted"
  }
  for _ in $(seq 100); do [ "$(locked)" = 1 ] && break; sleep 0.05; done
  [ "$(locked)" = 1 ] || fail "the table was not locked"
  T kill-session -t e2e
  start 80 25 "$ENTRY" "${SHEET[@]}" FORM.IMG
  wait_for "^NAME: text"
  text "Waiting Co" && keys Tab Tab Tab && text "2" && keys Tab Tab && text "104" && keys F10
  wait_for "^Waiting for the server's answer \.\.\. Esc gives up waiting\."
  keys Escape
  wait_for "^Not confirmed: the wait was given up\. F10 tries again, never storing twice\."
  screen_text | grep -q "Waiting Co" || fail "the record left the screen"
  sql -c "SELECT pg_terminate_backend(pid) FROM pg_stat_activity
    WHERE query LIKE '%pg_sleep(600)%' AND pid <> pg_backend_pid()" >/dev/null
  wait "$locker" || true
  keys F10
  wait_for "^Row [0-9]+ stored in table form\."
  keys Escape
  [ "$(wait_dead)" = 0 ] || fail "xelo-entry did not end with status 0"
  [ "$(sql -c "SELECT count(*) FROM form WHERE name = 'Waiting Co'")" = 1 ] ||
    fail "the record given up on is not stored once: $(sql -c "TABLE form")"
  echo "ok"
  exit 0
fi

# The menu's F5 fills in the image it names, in the menu's colours.
[ "$(dirname "$QF")" = "$(dirname "$ENTRY")" ] || { echo "ok (qf not beside xelo-entry)"; exit 0; }
T kill-session -t e2e
start 80 25 env XELO_ENTRY_NOW=2026-12-27T09:00:00 "$QF" --image form
wait_for "F5: fill in"
keys F5
wait_for "^New record: row 7 of FORM.CSV"
text "Menu Co" && keys Tab Tab Tab && text "2" && keys Tab Tab && text "103" && keys F10
wait_for "^Row 7 stored in FORM.CSV."
keys Escape
# The menu comes back when the clerk leaves, and says what xelo-entry said
# last: the records stored.
wait_for "1 record stored \(row 7\), 0 edited, 0 deleted in FORM.CSV"
wait_for "F5: fill in"
# A fill-in left at once stored nothing, and the menu says so.
keys F5
wait_for "^New record: row 8 of FORM.CSV"
keys Escape
wait_for "No record was stored\."
wait_for "F5: fill in"
keys Escape
[ "$(wait_dead)" = 0 ] || fail "qf after filling in did not end with status 0"
tail -n 1 "$WORK/FORM.CSV" | grep -q "^Menu Co,,,2,,103,,,,2026-12-27,09:00:00,,"$'\r$' ||
  fail "the record typed from qf: $(tail -n 1 "$WORK/FORM.CSV" | cat -A)"
echo "ok"
