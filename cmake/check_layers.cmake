# Fails when a library folder includes a folder that stands above it, or
# when a folder other than terminal/ and dos/ includes a header through which
# code reaches the terminal or the host files.
# The order is the folder table of docs/architecture.md, bottom first; files
# under a folder's tests/ and the folders outside the table (tests, fuzz,
# bench) may include anything.
# Usage: cmake -DROOT=<source dir> -P check_layers.cmake
cmake_minimum_required(VERSION 3.20)
if(NOT ROOT)
  message(FATAL_ERROR "check_layers: ROOT not set")
endif()

file(STRINGS "${ROOT}/docs/architecture.md" rows REGEX "^\\| `[a-z_]+/` \\|")
set(order "")
foreach(row IN LISTS rows)
  string(REGEX MATCH "^\\| `([a-z_]+)/`" _ "${row}")
  list(APPEND order "${CMAKE_MATCH_1}")
endforeach()
list(LENGTH order n)
if(n LESS 2)
  message(FATAL_ERROR "check_layers: no folder table in docs/architecture.md")
endif()

# Only terminal/ touches the terminal and only dos/ the host file system
# (and launcher/, below).
# Each header here is a way to do so that has been used in this tree:
#   fcntl.h      open() and its flags
#   sys/stat.h   stat, lstat, fstat, mkdir, chmod: file kinds, modes, directories
#   dirent.h     reading a directory
#   fstream      files opened through streams
#   termios.h    terminal modes
#   term.h, curses.h, ncurses.h   the terminal database
#   sys/ioctl.h  the terminal's size
# unistd.h, filesystem and cstdio stay open to all: they also carry what
# every program needs (exec, getuid, paths as values, messages on stderr).
set(host_headers fcntl.h sys/stat.h dirent.h fstream termios.h term.h curses.h ncurses.h
                 sys/ioctl.h)
# launcher/ stands apart: sheetlaunch shares no code with the designer, so it
# looks into its own directory itself.
set(host_folders dos terminal launcher)

# The system headers of src among host_headers, reported as errors.
function(check_host_headers src)
  file(STRINGS "${ROOT}/${src}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*<")
  foreach(line IN LISTS includes)
    string(REGEX MATCH "<([^>]+)>" _ "${line}")
    if(CMAKE_MATCH_1 IN_LIST host_headers)
      message(SEND_ERROR "${src}: includes <${CMAKE_MATCH_1}>, which only "
                         "terminal/ and dos/ may use")
      set(bad 1 PARENT_SCOPE)
    endif()
  endforeach()
endfunction()

set(bad 0)
foreach(folder IN LISTS order)
  list(FIND order "${folder}" rank)
  file(GLOB_RECURSE sources RELATIVE "${ROOT}" "${ROOT}/${folder}/*.cpp" "${ROOT}/${folder}/*.h")
  foreach(src IN LISTS sources)
    if(src MATCHES "^${folder}/(.*/)?tests/")
      continue()
    endif()
    if(NOT folder IN_LIST host_folders)
      check_host_headers("${src}")
    endif()
    file(STRINGS "${ROOT}/${src}" includes REGEX "^[ \t]*#[ \t]*include[ \t]+\"")
    foreach(line IN LISTS includes)
      string(REGEX MATCH "\"([^\"/]+)/" _ "${line}")
      set(target "${CMAKE_MATCH_1}")
      if(target STREQUAL "" OR target STREQUAL folder)
        continue()
      endif()
      list(FIND order "${target}" target_rank)
      if(target_rank EQUAL -1 OR target_rank GREATER rank)
        message(SEND_ERROR "${src}: includes ${target}/, which does not stand below ${folder}/")
        set(bad 1)
      endif()
    endforeach()
  endforeach()
endforeach()
if(bad)
  message(FATAL_ERROR "check_layers: upward includes or terminal and host-file headers found")
endif()
message(STATUS "check_layers: ${n} folders in order, no upward include, "
               "terminal and host files only in terminal/ and dos/")
