#!/bin/sh
# Smoke test of the terminal backend in a detached tmux: keys decoded, cells
# drawn, the size message, and the terminal put back after Ctrl-C, after
# SIGTERM and after an uncaught exception, and after a stop that never
# came. Usage: term_smoke.sh TMUX PROBE
set -u
TMUX_BIN=$1
PROBE=$2
DIR=$(mktemp -d)
RUN=0
SOCK="xelo-console-smoke-$$-$RUN"
T() { "$TMUX_BIN" -L "$SOCK" "$@"; }
cleanup() { T kill-server 2>/dev/null; rm -rf "$DIR"; }
trap cleanup EXIT
fail() { echo "FAIL: $*"; T capture-pane -p 2>/dev/null; exit 1; }

# Waits until the pane shows the text.
expect() {
  i=0
  while [ $i -lt 50 ]; do
    T capture-pane -p 2>/dev/null | grep -qF -- "$1" && return 0
    sleep 0.1
    i=$((i + 1))
  done
  fail "screen never showed: $1"
}

start() {
  # A fresh server each time: a new session on a socket whose old server is
  # still shutting down can die with it.
  RUN=$((RUN + 1))
  SOCK="xelo-console-smoke-$$-$RUN"
  rm -f "$DIR/status" "$DIR/stty" "$DIR/pid"
  T -u -f /dev/null new-session -d -x 80 -y 25 \
    "sh -c 'echo \$\$ > $DIR/pid; exec $PROBE'; echo \$? > $DIR/status; stty -a > $DIR/stty; sleep 60"
  expect "key probe"
}

key() {  # tmux key name, then the text the probe shows for it
  T send-keys "$1"
  expect "$2"
}

finished() {  # expected exit status
  i=0
  while [ ! -s "$DIR/stty" ] && [ $i -lt 50 ]; do sleep 0.1; i=$((i + 1)); done
  [ "$(cat "$DIR/status" 2>/dev/null)" = "$1" ] || fail "exit status $(cat "$DIR/status" 2>/dev/null), not $1"
  grep -q -- '-icanon' "$DIR/stty" && fail "terminal left without icanon"
  grep -q -- '-echo ' "$DIR/stty" && fail "terminal left without echo"
  T kill-server 2>/dev/null
}

start
expect "╔═╗"
key F5 "key 1: {0,63} F5"
key Escape "key 2: {27,0} ESC"
key C-Left "{0,115} Ctrl-Left"
key M-a "{0,30} Alt-A"
key S-F3 "{0,86} Shift-F3"
key C-F10 "{0,103} Ctrl-F10"
key PageDown "{0,81} PgDn"
key BTab "{0,15} Shift-TAB"
key Enter "{13,0} Enter"
key BSpace "{8,0} Backspace"
T send-keys -l "é"
expect "{130,0} char 130"
T resize-window -x 70 -y 20
expect "needs 80 columns and 24 rows"
T send-keys x
T resize-window -x 80 -y 25
expect "╔═╗"
key y "{121,0} 'y'"  # the x typed at the message was not passed on
T capture-pane -p | grep -q "{120,0}" && fail "key typed at the size message was passed on"
T send-keys C-c
finished 0

# SIGTSTP in the pane's own process group, which no shell watches: the
# kernel drops the stop, and the probe, which gave the terminal back for it,
# takes it again and draws the whole screen.
start
tty=$(T display -p '#{pane_tty}')
T pipe-pane -o "cat > $DIR/out"
T send-keys w
expect "working"
kill -TSTP "$(cat "$DIR/pid")"
expect "worked"
expect "╔═╗"
stty -a -F "$tty" | grep -q -- '-icanon' || fail "the probe did not take the terminal again"
key q "{113,0} 'q'"
T pipe-pane
# The screen is drawn anew once, not once more for each signal's wake.
clears=$(grep -aoE '\[H.\[J|\[2J' "$DIR/out" | wc -l)  # the clear of screen, of xterm
[ "$clears" = 1 ] || fail "the screen was cleared $clears times after the stop"
T send-keys C-c
finished 0

start
kill -TERM "$(cat "$DIR/pid")"
finished 143
start
T send-keys "!"
finished 134  # an uncaught exception: std::terminate, abort
echo "console terminal smoke test passed"
