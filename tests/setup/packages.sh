#!/usr/bin/env bash
# The package step of run-demo, run-tests and .ci/run: with stubs of
# dpkg-query, apt-get, sudo and id first on PATH (and of cmake and ctest,
# which must not be reached), each script is run up to the end of that step
# (XELO_PACKAGES_ONLY=1). Without a terminal it installs only with
# XELO_INSTALL=1 and otherwise prints the apt-get install line and fails; on
# a terminal (a private tmux server) it asks once, and sudo may ask for a
# password there. Nothing is ever installed.
# Usage: packages.sh SOURCE_DIR   (exit 77: the terminal cases skipped, no tmux)
# The stubs' bodies expand when they run; the names below are for the tables.
# shellcheck disable=SC2016,SC2034
SRC=$(cd "$1" && pwd)
. "$SRC/tests/e2e/lib.sh"
. "$SRC/cmake/packages.sh"
STUBS=$WORK/stubs
STATE=$WORK/state
mkdir "$STUBS" "$STATE"

stub() { # stub NAME BODY
  printf '#!/usr/bin/env bash\n%s\n' "$2" >"$STUBS/$1"
  chmod +x "$STUBS/$1"
}
stub dpkg-query 'p=${!#}
grep -qxF -- "$p" "$XELO_STUB/installed" || { echo "dpkg-query: no packages found matching $p" >&2; exit 1; }
printf "install ok installed"'
stub apt-get 'echo "apt-get $*" >>"$XELO_STUB/calls"
[ ! -e "$XELO_STUB/apt-fails" ] || exit 100
if [ "$1" = install ]; then
  for a in "$@"; do case $a in install | -*) ;; *) echo "$a" >>"$XELO_STUB/installed" ;; esac; done
fi
exit 0'
stub sudo 'echo "sudo $*" >>"$XELO_STUB/calls"
if [ -e "$XELO_STUB/sudo-asks" ]; then
  printf "[sudo] password for clerk: " >/dev/tty
  read -r pw </dev/tty
  echo "password $pw" >>"$XELO_STUB/calls"
  rm "$XELO_STUB/sudo-asks" # as sudo keeps the credential for a while
fi
exec env "$@"'
stub id '[ "$1" = -u ] && exec cat "$XELO_STUB/uid"
exec /usr/bin/id "$@"'
for t in cmake ctest; do stub $t "echo \"$t \$*\" >>\"\$XELO_STUB/calls\"; exit 1"; done
for t in apt-get dpkg-query sudo; do
  [ "$(PATH=$STUBS:$PATH command -v $t)" = "$STUBS/$t" ] || fail "the stub of $t is not first on PATH"
done

ALL=("${XELO_PROGRAM_PACKAGES[@]}" "${XELO_TEST_PACKAGES[@]}")
# prepare UID MISSING FLAGS: every package installed but MISSING; FLAGS
# "fails" makes apt-get fail, "asks" makes sudo ask for a password.
prepare() {
  rm -f "$STATE"/*
  # shellcheck disable=SC2086 # the names one by one
  printf '%s\n' "${ALL[@]}" | grep -vxF -f <(printf '%s\n' $2 "") >"$STATE/installed" || true
  echo "$1" >"$STATE/uid"
  touch "$STATE/calls"
  case $3 in *fails*) touch "$STATE/apt-fails" ;; esac
  case $3 in *asks*) touch "$STATE/sudo-asks" ;; esac
}
# The stubs' calls, joined by "; ".
calls() { paste -sd';' "$STATE/calls" | sed 's/;/; /g'; }
# The environment of a run: XELO_INSTALL as given ("-" unset).
run_env() {
  local install=$1
  echo env -u XELO_INSTALL -u XELO_PACKAGE_TEST -u SUDO_ASKPASS PATH="$STUBS:$PATH" \
    XELO_STUB="$STATE" XELO_PACKAGES_ONLY=1
  [ "$install" = - ] || echo XELO_INSTALL="$install"
}
check_calls() { # check_calls WHAT WANT
  [ "$(calls)" = "$2" ] || fail "$1: calls: $(calls); want: $2"
}

# The calls the tables expect, by name.
update="apt-get update -qq"
install="apt-get install -y -qq --no-install-recommends"
sudo="sudo DEBIAN_FRONTEND=noninteractive"

# Without a terminal: SCRIPT UID XELO_INSTALL MISSING FLAGS STATUS CALLS
# STDERR (a line the messages must hold; "" for none at all).
while IFS='|' read -r script uid inst missing flags want calls err; do
  [ -n "$script" ] || continue
  what="$script uid $uid XELO_INSTALL=$inst missing '$missing' $flags"
  prepare "$uid" "$missing" "$flags"
  status=0
  # shellcheck disable=SC2046
  $(run_env "$inst") "$SRC/$script" </dev/null >"$WORK/out" 2>"$WORK/err" || status=$?
  [ "$status" = "$want" ] || { cat "$WORK/err"; fail "$what: status $status, want $want"; }
  check_calls "$what" "$(eval "echo \"$calls\"")"
  if [ -z "$err" ]; then
    [ ! -s "$WORK/err" ] || { cat "$WORK/err"; fail "$what: messages on standard error"; }
  else
    grep -qxF -- "$err" "$WORK/err" || { cat "$WORK/err"; fail "$what: no line '$err'"; }
  fi
  if [ "$want" = 0 ] && [ -n "$missing" ] && [ -s "$STATE/calls" ]; then
    grep -qxF "installing: $missing" "$WORK/out" || fail "$what: not said what is installed"
  fi
done <<'CASES'
run-tests|0|-|||0||
run-demo|0|-|libvterm-dev libgtest-dev tmux chromium||0||
run-demo|0|-|pkg-config libncurses-dev||1||  apt-get install pkg-config libncurses-dev
run-tests|1000|-|libvterm-dev tmux||1||  sudo apt-get install libvterm-dev tmux
run-demo|1000|0|cmake||1||  sudo apt-get install cmake
run-demo|0|yes|cmake||1||  apt-get install cmake
run-tests|0|1|cmake libvterm-dev||0|$update; $install cmake libvterm-dev|
run-demo|1000|1|g++||0|$sudo $update; $update; $sudo $install g++; $install g++|
.ci/run|0|-|tmux lintian||0|$update; $install tmux lintian|
run-demo|0|1|cmake|fails|1|$update|run-demo: apt-get failed; nothing was built
CASES

if ! command -v tmux >/dev/null; then
  echo "skipped: the cases on a terminal (no tmux)"
  exit 77
fi

# On a terminal: SCRIPT UID XELO_INSTALL MISSING FLAGS ANSWER PASSWORD STATUS
# CALLS ("-" for no answer or password typed).
while IFS='|' read -r script uid inst missing flags answer password want calls; do
  [ -n "$script" ] || continue
  what="on a terminal: $script uid $uid XELO_INSTALL=$inst missing '$missing' answer '$answer'"
  prepare "$uid" "$missing" "$flags"
  # shellcheck disable=SC2046
  start 100 30 $(run_env "$inst") "$SRC/$script"
  if [ "$answer" != - ]; then
    wait_for "^$script needs these Debian packages, which are not installed:" 10
    wait_for "^  $missing\$"
    wait_for "^Install them with apt-get \(Y/n\)\?" 10
    [ -z "$answer" ] || T send-keys -t e2e -l "$answer"
    T send-keys -t e2e Enter
  fi
  if [ "$password" != - ]; then
    wait_for "^\[sudo\] password for clerk:" 10
    T send-keys -t e2e -l "$password"
    T send-keys -t e2e Enter
  fi
  status=$(wait_dead 10)
  [ "$status" = "$want" ] || fail "$what: status $status, want $want"
  check_calls "$what" "$(eval "echo \"$calls\"")"
  if [ "$answer" = - ]; then
    ! screen_text | grep -q "(Y/n)" || fail "$what: asked all the same"
  fi
  if [ "$want" = 1 ]; then
    wait_for "^  (sudo )?apt-get install $missing\$"
  fi
  T kill-server
done <<'CASES'
run-demo|0|-|cmake ninja-build|||-|0|$update; $install cmake ninja-build
run-tests|1000|-|libvterm-dev|asks|y|secret|0|$sudo $update; password secret; $update; $sudo $install libvterm-dev; $install libvterm-dev
run-demo|0|-|libpq-dev||yes|-|0|$update; $install libpq-dev
run-tests|0|-|tmux strace||n|-|1|
run-demo|1000|1|cmake||-|-|0|$sudo $update; $update; $sudo $install cmake; $install cmake
CASES
echo "ok: the package step asks on a terminal, installs with XELO_INSTALL=1, else names the line"
