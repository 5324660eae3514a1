#!/usr/bin/env bash
# Two clerks and a delete: one deletes a row while another has it open, and
# the other's store is refused; a third clerk's row below stays its row
# and takes its edit. In a CSV sheet no row number moves: a deleted row's
# field cells are emptied, every other cell kept, so the !CELL bound of
# QTY in a column of no field (E5) still holds its value after the
# deletes, and its own row is not deleted. The sheet and its change log
# are the fixtures'.
# With PG-CLUSTER (pg_cluster_run) the rows are a table's, loaded with
# psql, and QTY has no bound (a table holds no cell outside the fields).
# Usage: entry_deleted.sh XELO-ENTRY XELO-IMG [PG-CLUSTER]
if [ -n "${3:-}" ] && [ -z "${XELO_PG_URI:-}" ]; then exec "$3" bash "$0" "$@"; fi
. "$(dirname "$0")/lib.sh"
ENTRY=$(abspath "$1")
IMG=$(abspath "$2")
FIX=$(cd "$(dirname "$0")/entry" && pwd)
STEM=GONE
. "$(dirname "$0")/entry_lib.sh"

if [ -z "${XELO_PG_URI:-}" ]; then
  sed '/"name":"QTY"/s/"check":{"kind":"none"}/"check":{"kind":"bounds","low":"1","high":"!E5"}/' \
    "$FIX/DAY.json" >"$WORK/GONE.json"
  cp "$FIX/gone_start.csv" "$WORK/GONE.CSV"
else
  cp "$FIX/DAY.json" "$WORK/GONE.json"
  cut -d, -f1-4 "$FIX/gone_start.csv" >"$WORK/start.csv"
  sql -c "CREATE TABLE gone (
    xelo_row_number bigint GENERATED ALWAYS AS IDENTITY (START WITH 2) PRIMARY KEY,
    xelo_record_id uuid NOT NULL UNIQUE DEFAULT gen_random_uuid(),
    name text, town text, qty bigint, id bigint UNIQUE)" \
    -c "\\copy gone (name, town, qty, id) FROM '$WORK/start.csv' WITH (FORMAT csv, HEADER)"
fi
"$IMG" import "$WORK/GONE.json" -o "$WORK/GONE.IMG"

# Clerks b and c open rows 3 and 4; clerk a deletes row 3.
clerk b 2026-12-29T10:01:00 --row 3 GONE.IMG
clerk c 2026-12-29T10:02:00 --row 4 GONE.IMG
on b "^  Name : Birch Paper Mill"
on c "^  Name : Cedar Crafts"
clerk a 2026-12-29T10:00:00 --row 3 GONE.IMG
on a "^Editing row 3 of $NAME"
keys a F8
on a "^Delete row 3 \(Y/N\)\?"
keys a y
ended a "0 records stored, 0 edited, 1 deleted in $NAME"

# The row b had open is gone: its store is refused, nothing changed.
keys b Tab F4 && text b "Narvik" && keys b F10
on b "^Not stored: another clerk deleted row 3 of $NAME since it was opened\."
on b "^Reload row 3, keeping your changes \(Y/N\)\?"
keys b y
on b "^Row 3 of $NAME was deleted\."
same_sheet gone_deleted.csv "a store over a deleted row"
keys b Escape
on b "^Leave without storing this record \(Y/N\)\?"
keys b y
ended b "0 records stored, 0 edited, 0 deleted in $NAME"

# Row 4 is still c's row.
keys c Tab F4 && text c "Milan" && keys c F10
ended c "0 records stored, 1 edited, 0 deleted in $NAME"
same_sheet gone_edited.csv "row 4 edited after the delete above it"

# A record added and the first deleted; in a CSV sheet QTY's bound E5
# still reads 50, and its row stays.
clerk a 2026-12-29T10:10:00 GONE.IMG
on a "^New record: row 6 of $NAME"
text a "Fir Farm" && keys a Tab && text a "Bodo" && keys a Tab
if [ -z "${XELO_PG_URI:-}" ]; then
  text a "51" && keys a Enter
  on a "^Bounds: QTY must be at most !E5 \(50\)"
  keys a BSpace BSpace
fi
text a "50" && keys a Tab && text a "106" && keys a F10
on a "^Row 6 stored in $NAME\."
keys a F5
on a "^Editing row 6 of $NAME"
keys a F5
on a "^Editing row 5 of $NAME"
if [ -z "${XELO_PG_URI:-}" ]; then
  keys a F8
  on a "^Row 5 cannot be deleted: the bound of QTY reads its cell E5\."
fi
keys a F5
on a "^Editing row 4 of $NAME"
keys a F5
on a "^Editing row 2 of $NAME"
keys a F8
on a "^Delete row 2 \(Y/N\)\?"
keys a y
on a "^Row 2 deleted; a new record follows\."
if [ -z "${XELO_PG_URI:-}" ]; then
  text a "Gum Tree Inn" && keys a Tab Tab && text a "51" && keys a Enter
  on a "^Bounds: QTY must be at most !E5 \(50\)"
  keys a Escape
  on a "^Leave without storing this record \(Y/N\)\?"
  keys a y
else
  keys a Escape
fi
ended a "1 record stored (row 6), 0 edited, 1 deleted in $NAME"
same_sheet gone.csv "the deletes"
same_log gone.log.csv "the deletes"
echo "ok"
