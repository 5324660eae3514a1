#!/usr/bin/env bash
# Keys that the terminal's terminfo entry names win for that TERM: on the
# Linux console ESC TAB is Shift-Tab (not Alt-Tab); on a vt100 the keypad-form
# F5 to F10 are function keys (not keypad digits). Other keys are unchanged.
# Usage: terminfo_keys.sh QF
. "$(dirname "$0")/lib.sh"
QF=$(abspath "$1")

# TERM | hex bytes | expected (kind,code)
cases=(
  "linux|1b 09|3,21" "linux|1b 5b 5a|3,21" "linux|1b 61|3,63" "linux|1b 5b 5b 41|3,9"
  "vt100|1b 4f 74|3,13" "vt100|1b 4f 75|3,14" "vt100|1b 4f 76|3,15" "vt100|1b 4f 6c|3,16"
  "vt100|1b 4f 77|3,17" "vt100|1b 4f 78|3,18" "vt100|1b 4f 50|3,9"
)
term=""
n=0
for entry in "${cases[@]}"; do
  IFS='|' read -r t hex want <<<"$entry"
  if [ "$t" != "$term" ]; then
    [ -n "$term" ] && T kill-server
    term=$t n=0
    # A long lone-Esc wait: a sequence split by a loaded machine still
    # arrives as one key.
    start 100 30 env TERM="$term" ESCDELAY=1000 "$QF" --keytest
    wait_for "Esc twice to leave"
  fi
  n=$((n + 1))
  TERM_NOTE="TERM=$term " expect_key $n "$hex" "$want"
done
echo "ok: terminfo keys of linux and vt100"
