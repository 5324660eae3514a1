#!/usr/bin/env bash
# A clerk's day at xelo-entry: five records added, one found by a word of
# it (F3) and corrected, another deleted (F8), the records browsed back and
# forth (F5/F6), and leaving. Meanwhile a second clerk edits the row being
# corrected: the first clerk's store is refused with the words, the row
# reloaded with the clerk's change kept, and stored. The sheet, its change
# log (each old value in it once) and the last line said are the fixtures'.
# With PG-CLUSTER (pg_cluster_run) the same keys fill in a table of a
# private cluster, the table and its log read back with psql.
# Usage: entry_day.sh XELO-ENTRY XELO-IMG [PG-CLUSTER]
if [ -n "${3:-}" ] && [ -z "${XELO_PG_URI:-}" ]; then exec "$3" bash "$0" "$@"; fi
. "$(dirname "$0")/lib.sh"
ENTRY=$(abspath "$1")
IMG=$(abspath "$2")
FIX=$(cd "$(dirname "$0")/entry" && pwd)
STEM=DAY
. "$(dirname "$0")/entry_lib.sh"
"$IMG" import "$FIX/DAY.json" -o "$WORK/DAY.IMG"

# add NAME TOWN QTY ID ROW: one record typed field by field and stored.
add() {
  text a "$1" && keys a Tab && text a "$2" && keys a Tab && text a "$3" && keys a Tab
  text a "$4" && keys a F10
  on a "^Row $5 stored in $NAME\."
}
# gone S REGEX: until no line of S's screen matches.
gone() {
  local tries=100
  while pane "$1" | grep -qE -- "$2"; do
    ((tries-- > 0)) || fail_on "$1" "/$2/ stays on the screen"
    sleep 0.05
  done
}

clerk a 2026-12-28T09:00:00 DAY.IMG
on a "^New record: row 2 of $NAME"
add "Alder Lumber" Oslo 5 101 2
add "Birch Paper Mill" Bergen 12 102 3
add "Cedar Crafts" Rome 3 103 4
add "Dogwood Dairy" Paris 8 104 5
add "Elm Street Bakery" Oslo 20 105 6
on a "^New record: row 7 of $NAME +5 stored"
same_sheet day_added.csv "five records"

# Found by a word of it, letter case aside.
keys a F3
on a "^Find:"
on a "Elm Street Bakery"
text a "paper"
gone a "Alder Lumber|Elm Street Bakery"
on a "Birch Paper Mill"
keys a Enter
on a "^Editing row 3 of $NAME"
on a "^  Town : Bergen"

# The second clerk changes the town of the same row meanwhile.
clerk b 2026-12-28T09:05:00 --row 3 DAY.IMG
on b "^Editing row 3 of $NAME"
on b "^  Town : Bergen"
keys b Tab F4 && text b "Stavanger" && keys b F10
ended b "0 records stored, 1 edited, 0 deleted in $NAME"
same_sheet day_other.csv "the second clerk's edit"

# The first clerk's correction is refused, then kept over the row reloaded.
keys a Tab Tab F4 && text a "21" && keys a F10
on a "^Not stored: another clerk changed row 3 of $NAME since it was opened\."
on a "^Reload row 3, keeping your changes \(Y/N\)\?"
same_sheet day_other.csv "the refused correction"
keys a y
on a "^Row 3 reloaded as it stands now; your changes kept: QTY\."
on a "^  Town : Stavanger"
on a "^  Qty  : 21 *$"
keys a F10
on a "^Row 3 stored in $NAME\."
on a "^New record: row 7 of $NAME"

# The one before the last deleted.
keys a F5
on a "^Editing row 6 of $NAME"
keys a F5
on a "^Editing row 5 of $NAME"
on a "^  Name : Dogwood Dairy"
keys a F8
on a "^Delete row 5 \(Y/N\)\?"
keys a y
on a "^Row 5 deleted; a new record follows\."

# Back and forth: the deleted row is skipped, either end rings the bell
# and stays.
# browse KEYS ROW NAME: after KEYS the row opened is ROW, holding NAME.
browse() {
  # shellcheck disable=SC2086
  keys a $1
  on a "^Editing row $2 of $NAME"
  on a "^  Name : $3"
}
browse F5 6 "Elm Street Bakery"
browse F5 4 "Cedar Crafts"
browse F6 6 "Elm Street Bakery"
browse "F6 F5" 4 "Cedar Crafts"
browse F5 3 "Birch Paper Mill"
browse F5 2 "Alder Lumber"
browse "F5 F6" 3 "Birch Paper Mill"
on a "^  Town : Stavanger"
on a "^  Qty  : 21 *$"
# The deleted row is no record to find.
keys a F3
on a "^Find:"
on a "^ +6  Elm Street Bakery"
[ "$(pane a | grep -oE '^ +[0-9]+  ' | tr -d ' ' | tr '\n' ' ')" = "2 3 4 6 " ] ||
  fail_on a "the list is not rows 2, 3, 4 and 6"
keys a Escape
on a "^Editing row 3 of $NAME"
keys a Escape
ended a "5 records stored (rows 2-6), 1 edited, 1 deleted in $NAME"
same_sheet day.csv "the day"
same_log day.log.csv "the day"
echo "ok"
