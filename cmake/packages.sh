# shellcheck shell=bash disable=SC2034
# The Debian packages the build and the tests need, and the step that
# installs those that are missing. Sourced by run-demo and run-tests (and so
# by .ci/run), so the lists live here alone.

# The programs: libcli11-dev and nlohmann-json3-dev for xelo-img, libpq-dev
# for xelo-entry's PostgreSQL sheet, libmicrohttpd-dev and libcrypt-dev for
# xelo-web.
XELO_PROGRAM_PACKAGES=(cmake ninja-build g++ pkg-config libncurses-dev libcli11-dev
  nlohmann-json3-dev libpq-dev libmicrohttpd-dev libcrypt-dev)
# The tests, the benchmarks and the fuzz run besides: clang for the fuzz
# targets, Chromium for the HTML page's test, PostgreSQL for the database
# sheet's, lintian and dpkg-dev for the package's, Selenium and Chromium's
# driver for xelo-web's browser test.
XELO_TEST_PACKAGES=(clang libclang-rt-14-dev libgtest-dev libgmock-dev libbenchmark-dev
  libvterm-dev tmux libpng-dev chromium man-db groff-base dpkg-dev file lintian strace
  postgresql python3-selenium chromium-driver)

# xelo_missing_packages PACKAGE...: prints those not installed, a line each.
xelo_missing_packages() {
  local p status
  for p in "$@"; do
    status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null) || status=
    [[ $status == *" installed" ]] || echo "$p"
  done
}

# xelo_apt_get ARG...: apt-get as root, directly or through sudo.
xelo_apt_get() {
  if [ "$(id -u)" = 0 ]; then
    DEBIAN_FRONTEND=noninteractive apt-get "$@"
  else
    sudo DEBIAN_FRONTEND=noninteractive apt-get "$@"
  fi
}

# xelo_may_install SCRIPT PACKAGE...: whether to install them. XELO_INSTALL=1
# says yes and any other value no; unset, the user is asked where standard
# input is a terminal, and without one the answer is no.
xelo_may_install() {
  local script=$1 answer
  shift
  if [ -n "${XELO_INSTALL+set}" ]; then
    [ "$XELO_INSTALL" = 1 ]
    return
  fi
  [ -t 0 ] || return 1
  printf '%s needs these Debian packages, which are not installed:\n  %s\n' "$script" "$*" >&2
  printf 'Install them with apt-get (Y/n)? ' >&2
  read -r answer || return 1
  [[ $answer =~ ^([Yy]([Ee][Ss])?)?$ ]]
}

# xelo_setup_packages SCRIPT PACKAGE...: installs those of the packages that
# are missing (apt-get update first), where xelo_may_install agrees and
# apt-get can run as root; otherwise prints the apt-get install line that
# would and fails.
xelo_setup_packages() {
  local script=$1 missing as_root=""
  shift
  if ! command -v dpkg-query >/dev/null; then
    echo "$script: no dpkg-query, so no Debian packages are checked; these are needed: $*" >&2
    return 0
  fi
  mapfile -t missing < <(xelo_missing_packages "$@")
  ((${#missing[@]})) || return 0
  [ "$(id -u)" = 0 ] || as_root="sudo "
  if [ -n "$as_root" ] && ! command -v sudo >/dev/null; then
    echo "$script: these Debian packages are missing; as root, install them with" >&2
    echo "  apt-get install ${missing[*]}" >&2
    return 1
  fi
  if ! xelo_may_install "$script" "${missing[@]}"; then
    echo "$script: these Debian packages are missing; install them with" >&2
    echo "  ${as_root}apt-get install ${missing[*]}" >&2
    echo "(on a terminal $script asks to install them; XELO_INSTALL=1 installs them unasked)" >&2
    return 1
  fi
  echo "installing: ${missing[*]}"
  if ! xelo_apt_get update -qq ||
    ! xelo_apt_get install -y -qq --no-install-recommends "${missing[@]}"; then
    echo "$script: apt-get failed; nothing was built" >&2
    return 1
  fi
  mapfile -t missing < <(xelo_missing_packages "${missing[@]}")
  if ((${#missing[@]})); then
    echo "$script: still not installed after apt-get: ${missing[*]}" >&2
    return 1
  fi
}
