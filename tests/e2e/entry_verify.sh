#!/usr/bin/env bash
# A verification at xelo-entry: ten records stored by one clerk, typed again
# blind by a second (--verify), each opened by its ID. Three fields differ,
# one resolved each way: the stored value kept (1), the typed one (2), and
# typed again from the paper (R). The sheet, the change log, what was
# verified (NAME.VER.CSV) and --verify-report are the fixtures'.
# With PG-CLUSTER (pg_cluster_run) the same over a table of a private
# cluster, the table, its log and its verifications read back with psql.
# Usage: entry_verify.sh XELO-ENTRY XELO-IMG [PG-CLUSTER]
if [ -n "${3:-}" ] && [ -z "${XELO_PG_URI:-}" ]; then exec "$3" bash "$0" "$@"; fi
. "$(dirname "$0")/lib.sh"
ENTRY=$(abspath "$1")
IMG=$(abspath "$2")
FIX=$(cd "$(dirname "$0")/entry" && pwd)
STEM=DAY
. "$(dirname "$0")/entry_lib.sh"
"$IMG" import "$FIX/DAY.json" -o "$WORK/DAY.IMG"

# The first clerk's ten records, typed field by field.
RECORDS=(
  "Alder Lumber|Oslo|5|101" "Birch Paper Mill|Bergen|12|102" "Cedar Crafts|Rome|3|103"
  "Dogwood Dairy|Paris|8|104" "Elm Street Bakery|Oslo|20|105" "Fir Hardware|Lyon|7|106"
  "Gum Tree Farm|Turin|15|107" "Hazel Books|Bern|2|108" "Ivy Florist|Nice|9|109"
  "Juniper Tools|Graz|30|110"
)
clerk a 2026-12-28T09:00:00 DAY.IMG
on a "^New record: row 2 of $NAME"
row=2
for r in "${RECORDS[@]}"; do
  IFS='|' read -r name town qty id <<<"$r"
  text a "$name" && keys a Tab && text a "$town" && keys a Tab && text a "$qty" && keys a Tab
  text a "$id" && keys a F10
  on a "^Row $row stored in $NAME\."
  row=$((row + 1))
done
keys a Escape
ended a "10 records stored (rows 2-11), 0 edited, 0 deleted in $NAME"
same_sheet verify_start.csv "ten records"

# The verifier types each record's ID first, then its fields; a value
# typed with a reply after it is a difference answered with that key.
# verify ID NAME TOWN QTY WORDS: WORDS the line said on storing.
verify() {
  text b "$1" && keys b Tab
  on b "^Verifying row [0-9]+ of $NAME"
  local i f value reply leave
  for i in 2 3 4; do
    f=${!i} value=${f%%=*} reply=${f#*=} leave=Tab
    [ "$i" = 4 ] && leave=F10
    text b "$value"
    [ "$f" = "$value" ] && { keys b $leave; continue; }
    keys b Tab
    on b "1 stored, 2 typed, R retype"
    keys b "${reply%%=*}"
    if [ "${reply:0:1}" = R ]; then
      on b "again, looking at the paper\\."
      text b "${reply#R=}" && keys b $leave
    elif [ "$i" = 4 ]; then
      keys b F10
    fi
  done
  on b "$5"
}
clerk b 2026-12-29T10:00:00 --verify DAY.IMG
on b "type ID to open a record; 10 records left"
verify 105 "Elm Street Bakery" Oslo 20 "^Row 6 verified, as it was stored\."
verify 101 "Alder Lumber" Oslo 5 "^Row 2 verified, as it was stored\."
verify 103 "Cedar Crafts" "Roma=1" 3 "^Row 4 verified, as it was stored\."
verify 102 "Birch Paper Mill" Bergen 12 "^Row 3 verified"
verify 106 "Fir Hardware" Lyon "17=2" "^Row 7 verified, the values chosen stored\."
verify 104 "Dogwood Dairy" Paris 8 "^Row 5 verified"
verify 109 "Ivy Forist=R=Ivy Florists" Nice 9 "^Row 10 verified, the values chosen stored\."
verify 107 "Gum Tree Farm" Turin 15 "^Row 8 verified"
verify 108 "Hazel Books" Bern 2 "^Row 9 verified"
verify 110 "Juniper Tools" Graz 30 "^Row 11 verified"
on b "No record is left to verify: any key leaves\."
keys b Enter
ended b "10 records verified (2 edited) in $NAME"
same_sheet verify.csv "the verification"
same_log verify.log.csv "the verification"
if [ -z "${XELO_PG_URI:-}" ]; then
  # Numbered as the log is, by where a verification's first line begins.
  cmp -s "$WORK/$STEM.VER.CSV" <(log_fixture verify.ver.csv) || {
    diff <(log_fixture verify.ver.csv | cat -A) <(cat -A "$WORK/$STEM.VER.CSV") >&2 || true
    fail "what was verified is not verify.ver.csv"
  }
else
  # A verification's number comes from the server: its order stands for it.
  sql -F, -c "SELECT row_number() OVER (ORDER BY verification), time, verifier, row_number,
    digest, fields, firsts, seconds, choices, kept FROM ${TABLE}_xelo_verify ORDER BY verification" \
    >"$WORK/verified.txt"
  diff <(sed "s/@CLERK@/$CLERK/" "$FIX/verify_table.txt") "$WORK/verified.txt" >&2 ||
    fail "the verify table does not hold verify_table.txt's rows"
fi
"$ENTRY" "${SHEET[@]}" --verify-report "$WORK/DAY.IMG" >"$WORK/report.txt"
diff "$FIX/verify_report.txt" "$WORK/report.txt" >&2 || fail "the report is not verify_report.txt"
echo "ok"
