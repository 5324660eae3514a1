# The hardening Debian builds its packages with (dpkg-buildflags with
# hardening=+all): position-independent executables, relocations read-only
# and resolved at start (RELRO, BINDNOW), bounds-checked string and memory
# calls (_FORTIFY_SOURCE), stack protection, and no format string that is
# not a literal. For the optimised builds only: _FORTIFY_SOURCE needs the
# optimiser, and the sanitizer and fuzz builds instrument the same calls and
# the stack themselves.
option(XELO_HARDEN "Harden the programs in Release, RelWithDebInfo and MinSizeRel builds" ON)

if(XELO_HARDEN AND NOT XELO_SANITIZE AND NOT XELO_FUZZ)
  set(optimised "$<CONFIG:Release,RelWithDebInfo,MinSizeRel>")
  set(executable "$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>")
  # Static libraries too, with -fPIE rather than -fPIC: they only go into
  # executables, and -fPIC would forbid inlining their global functions.
  add_compile_options("$<${optimised}:-fPIE;-fstack-protector-strong;-Wformat;-Werror=format-security>")
  # A level the user's own flags set is kept; -U first, as some compilers
  # define it already.
  if(NOT "${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_RELEASE} ${CMAKE_CXX_FLAGS_RELWITHDEBINFO}"
     MATCHES "_FORTIFY_SOURCE")
    add_compile_options("$<${optimised}:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>")
  endif()
  add_link_options("$<${optimised}:LINKER:-z,relro,-z,now>"
                   "$<$<AND:${optimised},${executable}>:-pie>")
endif()
