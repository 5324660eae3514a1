#!/usr/bin/env bash
# Stop and continue under an interactive shell's job control: kill -TSTP
# gives the terminal back to the shell (main screen, cursor shown), fg takes
# it again: raw modes, the screen drawn anew equal to the grid the program
# holds, keys typed before it was taken again dropped, typing reaching the
# page. For the designer, for qf's menu, and for a stop that comes while no
# key is awaited.
# Usage: suspend.sh QF GRID_RELAY TERMINAL_PROBE  (exit 77: no xelo1 beside qf)
. "$(dirname "$0")/lib.sh"
QF=$(abspath "$1") RELAY=$(abspath "$2") PROBE=$(abspath "$3")
need_designer "$QF"

T new-session -d -s e2e -x 80 -y 25 -c "$WORK" \
  env PS1='$ ' LANG=C.UTF-8 bash --norc --noprofile --noediting -i
TTY=$(T display -p -t e2e '#{pane_tty}')
SHELL_PID=$(T display -p -t e2e '#{pane_pid}')
wait_for '^\$$'

# job COMMAND...: runs it from the shell, with the grid asked for on WORK/g.sock.
job() { T send-keys -t e2e -l "'$RELAY' serve '$WORK/g.sock' $*" && T send-keys -t e2e Enter; }

# The job's process, by the name it runs under now.
job_pid() {
  local pid tries=100
  while ((tries-- > 0)); do
    pid=$(pgrep -P "$SHELL_PID" -x "$1" | head -1)
    [ -n "$pid" ] && echo "$pid" && return
    sleep 0.05
  done
  fail "no $1 process"
}

pane() { T display -p -t e2e "$1"; }

# until_pane FORMAT VALUE: until tmux says so of the pane.
until_pane() {
  local tries=100
  while ((tries-- > 0)); do
    [ "$(pane "$1")" = "$2" ] && return 0
    sleep 0.05
  done
  fail "$1 is $(pane "$1"), not $2"
}

stop_it() {
  kill -TSTP "$1"
  wait_for "Stopped"
  until_pane '#{alternate_on}' 0
  [ "$(pane '#{cursor_flag}')" = 1 ] || fail "the cursor was left hidden"
}

# fg_it KEYS: fg, with KEYS typed at once behind it, before the job has
# taken the terminal again.
fg_it() {
  T send-keys -t e2e "fg" Enter "$1"
  until_pane '#{alternate_on}' 1
}

raw_again() {
  local modes
  modes=$(stty -a -F "$TTY")
  for m in -icanon -echo -isig -opost; do
    grep -qE -- "(^| |;)$m( |;|\$)" <<<"$modes" || fail "after fg: not $m: $modes"
  done
}

# The grid the program holds, as the pane shows it, cursor and all.
screen_is_grid() {
  local tries=40 grid shown
  while ((tries-- > 0)); do
    grid=$("$RELAY" ask "$WORK/g.sock") || fail "no grid"
    shown=$(
      screen_text
      echo "cursor $(pane '#{?cursor_flag,#{cursor_y}#,#{cursor_x},hidden}')"
    )
    [ "$grid" = "$shown" ] && return 0
    sleep 0.05
  done
  diff <(echo "$grid") <(echo "$shown") >&2
  fail "the screen is not the grid"
}

# The designer on a new image.
job "'$QF' --image NEW --mode 1 --function 1 --block '$WORK/b.blk' --run"
wait_for "1 Help  2 #" 10
T send-keys -t e2e -l "AB"
wait_for "^AB"
pid=$(job_pid xelo1)
stop_it "$pid"
fg_it zz
raw_again
screen_is_grid
T send-keys -t e2e -l "CD"
wait_for "^ABCD"
screen_is_grid
echo "ok: the designer stopped and continued"

# Ctrl-Z is the designer's key (as every control key without a meaning of
# its own, it opens the ESC menu), not a stop.
T send-keys -t e2e C-z
wait_for "^SAVE +CONTINUE +RESTART +QUIT"
[ "$(pane '#{alternate_on}')" = 1 ] || fail "Ctrl-Z stopped the designer"
T send-keys -t e2e Q
wait_for "left without saving" 10
T send-keys -t e2e Escape
wait_for '^\$$' 10

# qf's menu.
job "'$QF' --image MENU"
wait_for "QF - main menu" 10
pid=$(job_pid qf)
stop_it "$pid"
fg_it zz
raw_again
screen_is_grid
T send-keys -t e2e -l "XY"
wait_for "Image name +MENUXY$"
screen_is_grid
T send-keys -t e2e Escape
wait_for '^\$$' 10
echo "ok: qf's menu stopped and continued"

# A stop while the program works without waiting for a key, as in a save:
# the terminal is given back at once, and taken again when the work is done.
job "'$PROBE'"
wait_for "key probe" 10
pid=$(job_pid terminal_probe)
T send-keys -t e2e w
wait_for "working"
stop_it "$pid"
fg_it zz
wait_for "worked" 10
raw_again
screen_is_grid
T send-keys -t e2e q
wait_for "key 2: \{113,0\} 'q'"
T send-keys -t e2e C-c
wait_for '^\$$' 10
echo "ok: a stop in the middle of work"
