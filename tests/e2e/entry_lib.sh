# Shared by the tests of clerks at one image DAY (tests/e2e/entry/DAY.json)
# over either sheet kind: clerks in sessions of one tmux server, and the
# sheet and its change log compared with fixtures. Sourced after lib.sh
# with ENTRY, FIX and STEM (the image's name) set; with XELO_PG_URI the
# sheet is the table STEM (lower case) of a private cluster.
echo 'set -sg escape-time 10' >>"$WORK/tmux.conf"
CLERK=$(id -un)
TABLE=${STEM,,}
if [ -z "${XELO_PG_URI:-}" ]; then
  SHEET=()
  NAME=$STEM.CSV
else
  SHEET=(--sheet "$XELO_PG_URI")
  NAME="table $TABLE"
  sql() { psql -X -q -v ON_ERROR_STOP=1 -At -h "$XELO_PG_HOST" -U xelo -d xelo "$@"; }
fi

# clerk S NOW ARGS...: xelo-entry in the session S, its clock at NOW, its
# error output in WORK/said.S, its exit status in WORK/status.S.
clerk() {
  local s=$1 now=$2
  shift 2
  rm -f "$WORK/status.$s"
  T new-session -d -s "$s" -x 80 -y 25 -c "$WORK" env XELO_ENTRY_NOW="$now" \
    sh -c 's=$1; shift; "$@" 2>"$0"; echo $? >"$s.tmp" && mv "$s.tmp" "$s"' "$WORK/said.$s" \
    "$WORK/status.$s" \
    "$ENTRY" "${SHEET[@]}" "$@"
}
pane() { T capture-pane -p -t "$1"; }
fail_on() {  # fail_on S WHY
  echo "--- clerk $1:" >&2 && pane "$1" >&2
  fail "clerk $1: $2"
}
on() {  # on S REGEX: until a line of S's screen matches
  local tries=100
  while ((tries-- > 0)); do
    pane "$1" | grep -qE -- "$2" && return 0
    sleep 0.05
  done
  fail_on "$1" "timed out waiting for /$2/"
}
keys() { local s=$1; shift; T send-keys -t "$s" "$@"; }
text() { T send-keys -t "$1" -l "$2"; }
# ended S WORDS: S's run ended with status 0, WORDS its last line.
ended() {
  local tries=100
  while [ ! -e "$WORK/status.$1" ] && ((tries-- > 0)); do sleep 0.05; done
  [ "$(cat "$WORK/status.$1" 2>/dev/null)" = 0 ] || fail_on "$1" "did not end with status 0"
  [ "$(tail -n 1 "$WORK/said.$1")" = "$2" ] || fail "clerk $1 said last: $(cat "$WORK/said.$1"), not: $2"
  T kill-session -t "$1"
}

# A log fixture is the log with the clerk as @CLERK@ and each change's
# number as a small one of its own; the log numbers a change by where its
# first line begins.
log_fixture() {
  sed "s/@CLERK@/$CLERK/g" "$FIX/$1" | LC_ALL=C awk '
    NR == 1 { print; at += length($0) + 1; next }
    { g = $0; sub(/,.*/, "", g)
      if (g != last) { number = at; last = g }
      line = number substr($0, length(g) + 1); print line; at += length(line) + 1 }'
}

if [ -z "${XELO_PG_URI:-}" ]; then
  same_sheet() {  # same_sheet FIXTURE WHY
    cmp -s "$WORK/$STEM.CSV" "$FIX/$1" || {
      diff <(cat -A "$FIX/$1") <(cat -A "$WORK/$STEM.CSV") >&2 || true
      fail "$2: the sheet is not $1"
    }
  }
  same_log() {  # same_log FIXTURE WHY
    cmp -s "$WORK/$STEM.LOG.CSV" <(log_fixture "$1") || {
      diff <(log_fixture "$1" | cat -A) <(cat -A "$WORK/$STEM.LOG.CSV") >&2 || true
      fail "$2: the change log is not $1"
    }
  }
else
  # The table's rows by row number, and the fixture's records (a row of
  # empty field cells is no record; columns past the fields are none).
  table_rows() {
    sql -F, -c "SELECT xelo_row_number, name, town, qty, id FROM $TABLE ORDER BY xelo_row_number"
  }
  fixture_rows() {
    tail -n +2 "$FIX/$1" | sed 's/\r$//' | cut -d, -f1-4 | awk '$0 != ",,," { print NR + 1 "," $0 }'
  }
  same_sheet() {
    diff <(fixture_rows "$1") <(table_rows) >&2 || fail "$2: the table does not hold $1's records"
  }
  # The log's lines in order, each change numbered by its order, the
  # record ids left out: a uuid is new each run.
  log_rows() {
    sql -F, -c "SELECT dense_rank() OVER (ORDER BY first), to_char(at, 'YYYY-MM-DD HH24:MI:SS'),
      clerk, what, row, field, old, new FROM (SELECT *, min(line) OVER (PARTITION BY change) AS first
      FROM ${TABLE}_xelo_log) l ORDER BY line"
  }
  same_log() {
    local want
    want=$(tail -n +2 "$FIX/$1" | sed "s/\r$//; s/@CLERK@/$CLERK/" | cut -d, -f1-5,7-)
    diff <(echo "$want") <(log_rows) >&2 || fail "$2: the log table does not hold $1's lines"
    [ "$(sql -c "SELECT DISTINCT db_user FROM ${TABLE}_xelo_log")" = xelo ] ||
      fail "$2: the log's db_user is not the connection's"
  }
fi
