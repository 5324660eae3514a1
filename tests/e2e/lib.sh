# Shared helpers of the end-to-end tests: a private tmux server (its own
# socket and an empty configuration, so no user's server or settings are
# touched), a scratch directory, and waiting for text on the screen.
set -euo pipefail

WORK=$(mktemp -d "${TMPDIR:-/tmp}/xelo-e2e.XXXXXX")
SOCK="xelo-e2e-$$-$RANDOM"
# Dead panes stay, so the exit status and the last screen can be read.
printf 'set -g remain-on-exit on\nset -g history-limit 0\n' >"$WORK/tmux.conf"

T() { tmux -L "$SOCK" -f "$WORK/tmux.conf" "$@"; }

cleanup() {
  T kill-server 2>/dev/null || true
  rm -rf "$WORK"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  echo "--- screen:" >&2
  screen_text >&2 || true
  exit 1
}

# start WIDTH HEIGHT COMMAND: a new detached session running COMMAND in WORK.
start() {
  local w=$1 h=$2
  shift 2
  T new-session -d -s e2e -x "$w" -y "$h" -c "$WORK" "$@"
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

# wait_dead [SECONDS]: until the pane's program has ended; prints its status.
wait_dead() {
  local tries=$((${1:-5} * 20))
  while ((tries-- > 0)); do
    if [ "$(T display-message -p -t e2e '#{pane_dead}')" = 1 ]; then
      T display-message -p -t e2e '#{pane_dead_status}'
      return 0
    fi
    sleep 0.05
  done
  fail "the program did not end"
}
