# Shared helpers of the end-to-end tests: a private tmux server (its own
# socket and an empty configuration, so no user's server or settings are
# touched), a scratch directory, and waiting for text on the screen.
set -euo pipefail

WORK=$(mktemp -d "${TMPDIR:-/tmp}/xelo-e2e.XXXXXX")
# Each start gets a server of its own: a new session on the socket of a
# server still shutting down (after kill-server) can die with it.
SERVERS=0
SOCKS=()
new_server() {
  SERVERS=$((SERVERS + 1))
  SOCK="xelo-e2e-$$-$RANDOM-$SERVERS"
  SOCKS+=("$SOCK")
}
new_server
# Dead panes stay, so the last screen can still be read.
printf 'set -g remain-on-exit on\nset -g history-limit 0\n' >"$WORK/tmux.conf"

T() { tmux -L "$SOCK" -f "$WORK/tmux.conf" "$@"; }

cleanup() {
  local s
  for s in "${SOCKS[@]}"; do tmux -L "$s" kill-server 2>/dev/null || true; done
  rm -rf "$WORK"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  echo "--- screen:" >&2
  screen_text >&2 || true
  exit 1
}

# start WIDTH HEIGHT COMMAND: a new detached session running COMMAND in WORK;
# its exit status goes to WORK/status (tmux itself does not always record it).
start() {
  local w=$1 h=$2
  shift 2
  rm -f "$WORK/status"
  new_server
  T new-session -d -s e2e -x "$w" -y "$h" -c "$WORK" \
    sh -c '"$@"; echo $? >"$0.tmp" && mv "$0.tmp" "$0"' "$WORK/status" "$@"
}

screen_text() { T capture-pane -p -t e2e; }

# wait_for REGEX [SECONDS]: until a line of the screen matches.
wait_for() {
  local pat=$1 tries=$((${2:-5} * 20))
  while ((tries-- > 0)); do
    screen_text | grep -qE -- "$pat" && return 0
    sleep 0.05
  done
  fail "timed out waiting for /$pat/"
}

# wait_dead [SECONDS]: until the program has ended; prints its exit status.
wait_dead() {
  local tries=$((${1:-5} * 20))
  while ((tries-- > 0)); do
    if [ -e "$WORK/status" ]; then
      cat "$WORK/status"
      return 0
    fi
    sleep 0.05
  done
  fail "the program did not end"
}

# The programs run with WORK as current directory: absolute paths only.
abspath() { echo "$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"; }

# need_designer QF: skips the test (exit 77) where no xelo1 stands beside qf.
need_designer() {
  [ -x "$(dirname "$1")/xelo1" ] || { echo "skipped: no xelo1 beside $1"; exit 77; }
}

# row N: the text of screen row N.
row() { screen_text | sed -n "${1}p"; }

# expect_key N HEX WANT: on qf --keytest, the bytes HEX arrive as the N-th key
# and show the (kind,code) WANT.
expect_key() {
  local n=$1 hex=$2 want=$3 line
  T send-keys -t e2e -H $hex
  wait_for "^ +$n  \("
  line=$(screen_text | grep -E "^ +$n  \(")
  [[ $line == *"($want) "* ]] || fail "${TERM_NOTE:-}key $n (bytes $hex): want ($want), got: $line"
}
