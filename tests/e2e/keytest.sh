#!/usr/bin/env bash
# qf --keytest in tmux: the byte sequences of xterm-compatible terminals
# arrive as the expected (kind, code) key events.
# Usage: keytest.sh QF
. "$(dirname "$0")/lib.sh"
QF=$(abspath "$1")

# hex bytes | expected (kind,code)
keys=(
  "1b 4f 50|3,9" "1b 4f 51|3,10" "1b 4f 52|3,11" "1b 4f 53|3,12"   # F1-F4
  "1b 5b 31 35 7e|3,13" "1b 5b 31 37 7e|3,14" "1b 5b 31 38 7e|3,15"  # F5-F7
  "1b 5b 31 39 7e|3,16" "1b 5b 32 30 7e|3,17" "1b 5b 32 31 7e|3,18"  # F8-F10
)
# F1-F10 with Shift (2), Alt (3), Ctrl (5): ESC [ 1 ; m P..S and ESC [ n ; m ~
fkeys=("1;@P" "1;@Q" "1;@R" "1;@S" "15;@~" "17;@~" "18;@~" "19;@~" "20;@~" "21;@~")
hexof() { printf '%s' "$1" | od -An -tx1 | tr -s ' \n' ' '; }
for mod in "2 41" "3 21" "5 31"; do
  set -- $mod
  for i in "${!fkeys[@]}"; do
    seq=${fkeys[$i]/@/$1}
    keys+=("1b $(hexof "[${seq}")|3,$(($2 + i + 1))")
  done
done
keys+=(
  "1b 61|3,63" "1b 6c|3,71" "1b 71|3,53" "1b 70|3,62" "1b 7a|3,72" "1b 6d|3,78"  # Alt-A L Q P Z M
  "1b 31|3,85" "1b 39|3,93" "1b 30|3,94"                                        # Alt-1 9 0
  "1b 5b 31 3b 35 44|3,80" "1b 5b 31 3b 35 43|3,81"                            # Ctrl-Left Right
  "1b 5b 31 3b 35 48|3,84" "1b 5b 31 3b 35 46|3,82"                            # Ctrl-Home End
  "1b 5b 35 3b 35 7e|3,97" "1b 5b 36 3b 35 7e|3,83"                            # Ctrl-PgUp PgDn
  "1b 5b 41|3,1" "1b 5b 44|3,2" "1b 5b 43|3,3" "1b 5b 42|3,4"                   # arrows
  "1b 5b 48|3,7" "1b 5b 46|3,8" "1b 5b 35 7e|3,19" "1b 5b 36 7e|3,20"           # Home End PgUp PgDn
  "1b 5b 32 7e|3,5" "1b 5b 33 7e|3,6"                                           # Ins Del
  "1b 5b 5a|3,21"                                                               # Shift-Tab
  "1b|2,1" "0d|2,2" "7f|2,3" "09|2,4" "03|2,33"                                 # Esc Enter BS Tab ^C
  "41|1,65" "7a|1,122" "25|1,37" "7e|1,126" "20|1,32"                           # printable
)

# A long lone-Esc wait: a sequence split by a loaded machine still arrives
# as one key.
start 100 30 env ESCDELAY=1000 "$QF" --keytest
wait_for "Esc twice to leave"
n=0
for entry in "${keys[@]}"; do
  hex=${entry%%|*} want=${entry##*|}
  n=$((n + 1))
  expect_key $n "$hex" "$want"
done
echo "ok: $n key sequences decoded"

# One Esc is a key like any other; two in a row leave.
T send-keys -t e2e -H 1b
wait_for "^ +$((n + 1))  \(2,1\)"
T send-keys -t e2e -H 1b
status=$(wait_dead)
[ "$status" = 0 ] || fail "qf --keytest ended with status $status"
echo "ok: two Esc leave with status 0"
