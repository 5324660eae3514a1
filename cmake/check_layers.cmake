# Fails when a library folder includes or links a folder that stands above
# it, links a folder's library it never includes, names its library other
# than itself, or, outside terminal/, host/ and dos/'s drive C: and devices,
# includes a header through which code reaches the terminal or the host
# files.
# The order is the folder table of docs/architecture.md, bottom first; files
# under a folder's tests/, its test targets and the folders outside the table
# (tests, fuzz, bench) may include and link anything.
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

# Only terminal/ touches the terminal and only host/ the host file system
# (and, in dos/, drive C: and the devices; and launcher/, below).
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
set(host_folders host terminal launcher)
# dos/ keeps the DOS stand-in over host/: only the files of drive C: and of
# the devices open host files themselves.
set(host_sources dos/dos.cpp dos/dos_devices.cpp)

# The system headers of src among host_headers, reported as errors.
function(check_host_headers src)
  file(STRINGS "${ROOT}/${src}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*<")
  foreach(line IN LISTS includes)
    string(REGEX MATCH "<([^>]+)>" _ "${line}")
    if(CMAKE_MATCH_1 IN_LIST host_headers)
      message(SEND_ERROR "${src}: includes <${CMAKE_MATCH_1}>, which only terminal/, "
                         "host/ and dos/'s drive C: and devices may use")
      set(bad 1 PARENT_SCOPE)
    endif()
  endforeach()
endfunction()

set(bad 0)
foreach(folder IN LISTS order)
  list(FIND order "${folder}" rank)
  set(included_${folder} "")
  file(GLOB_RECURSE sources RELATIVE "${ROOT}" "${ROOT}/${folder}/*.cpp" "${ROOT}/${folder}/*.h")
  foreach(src IN LISTS sources)
    if(src MATCHES "^${folder}/(.*/)?tests/")
      continue()
    endif()
    if(NOT folder IN_LIST host_folders AND NOT src IN_LIST host_sources)
      check_host_headers("${src}")
    endif()
    file(STRINGS "${ROOT}/${src}" includes REGEX "^[ \t]*#[ \t]*include[ \t]+\"")
    foreach(line IN LISTS includes)
      string(REGEX MATCH "\"([^\"/]+)/" _ "${line}")
      set(target "${CMAKE_MATCH_1}")
      if(target STREQUAL "" OR target STREQUAL folder)
        continue()
      endif()
      list(APPEND included_${folder} "${target}")
      list(FIND order "${target}" target_rank)
      if(target_rank EQUAL -1 OR target_rank GREATER rank)
        message(SEND_ERROR "${src}: includes ${target}/, which does not stand below ${folder}/")
        set(bad 1)
      endif()
    endforeach()
  endforeach()
endforeach()

# The link check: the folder's library (named for the folder, so the
# folders of the table are the project's libraries) and its programs link
# only folders below it that its own sources include. Linking a library
# pulls in what it links in turn, so a link that the includes do not show
# would hide a dependency the layer order never sees.
function(check_links folder rank)
  set(lists "${ROOT}/${folder}/CMakeLists.txt")
  if(NOT EXISTS "${lists}")
    return()
  endif()
  file(READ "${lists}" text)
  string(REGEX REPLACE "#[^\n]*" "" text "${text}")
  set(own "")
  string(REGEX MATCHALL "xelo_(library|program)\\([ \t\n]*[A-Za-z0-9_.+-]+" made "${text}")
  foreach(call IN LISTS made)
    string(REGEX MATCH "^xelo_([a-z]+)\\([ \t\n]*(.+)$" _ "${call}")
    list(APPEND own "${CMAKE_MATCH_2}")
    if(CMAKE_MATCH_1 STREQUAL "library" AND NOT CMAKE_MATCH_2 STREQUAL folder)
      message(SEND_ERROR "${folder}/CMakeLists.txt: the library ${CMAKE_MATCH_2} "
                         "does not carry its folder's name, ${folder}")
      set(bad 1 PARENT_SCOPE)
    endif()
  endforeach()
  string(REGEX MATCHALL "target_link_libraries\\([^)]*\\)" calls "${text}")
  foreach(call IN LISTS calls)
    string(REGEX REPLACE "^target_link_libraries\\(|\\)$" "" args "${call}")
    string(STRIP "${args}" args)
    string(REGEX REPLACE "[ \t\r\n]+" ";" args "${args}")
    list(POP_FRONT args target)
    if(NOT target IN_LIST own)
      continue()
    endif()
    foreach(lib IN LISTS args)
      list(FIND order "${lib}" lib_rank)
      if(lib_rank EQUAL -1 OR lib STREQUAL folder)
        continue()
      endif()
      if(lib_rank GREATER rank)
        message(SEND_ERROR "${folder}/CMakeLists.txt: ${target} links ${lib}, "
                           "which does not stand below ${folder}/")
        set(bad 1 PARENT_SCOPE)
      elseif(NOT lib IN_LIST included_${folder})
        message(SEND_ERROR "${folder}/CMakeLists.txt: ${target} links ${lib}, "
                           "which ${folder}/ never includes")
        set(bad 1 PARENT_SCOPE)
      endif()
    endforeach()
  endforeach()
endfunction()

foreach(folder IN LISTS order)
  list(FIND order "${folder}" rank)
  check_links("${folder}" "${rank}")
endforeach()

if(bad)
  message(FATAL_ERROR "check_layers: upward includes or links, links to folders never included, "
                      "misnamed libraries, or terminal and host-file headers found")
endif()
message(STATUS "check_layers: ${n} folders in order, no upward include or link, no link "
               "to a folder not included, terminal and host files only in terminal/, host/ "
               "and dos/'s drive C: and devices")
