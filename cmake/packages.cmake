# The Debian package of each library the configure step looks for, named
# when the library is missing: NAME=PACKAGE[,PACKAGE...], a line each.
set(XELO_DEBIAN_PACKAGES
    pkg-config=pkg-config
    tinfo=libncurses-dev
    vterm=libvterm-dev
    CLI11=libcli11-dev
    nlohmann-json=nlohmann-json3-dev
    libpq=libpq-dev
    libmicrohttpd=libmicrohttpd-dev
    libcrypt=libcrypt-dev
    GoogleTest=libgtest-dev,libgmock-dev
    benchmark=libbenchmark-dev
    libpng=libpng-dev)

# xelo_not_found(NAME [WHAT_FOLLOWS]): says that NAME was not found and
# which package brings it; with no WHAT_FOLLOWS the configure step stops.
function(xelo_not_found name)
  set(packages "")
  foreach(entry IN LISTS XELO_DEBIAN_PACKAGES)
    if(entry MATCHES "^${name}=(.*)$")
      string(REPLACE "," " " packages "${CMAKE_MATCH_1}")
    endif()
  endforeach()
  if(NOT packages)
    message(FATAL_ERROR "xelo_not_found: no Debian package listed for ${name}")
  endif()
  if(ARGC GREATER 1)
    message(STATUS "${name} not found (Debian: ${packages}): ${ARGV1}")
  else()
    message(FATAL_ERROR "${name} not found (Debian: ${packages})")
  endif()
endfunction()
