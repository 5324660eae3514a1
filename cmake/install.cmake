# Where the installed programs find their files: the help file and the demo
# directory under share/xelo1, found from bin by the relative path below.
set(XELO_DATA_DIR ${CMAKE_INSTALL_DATADIR}/xelo1)
file(RELATIVE_PATH XELO_DATA_FROM_BIN ${CMAKE_INSTALL_FULL_BINDIR}
     ${CMAKE_INSTALL_FULL_DATADIR}/xelo1)

# A Release build installs stripped programs, as `cmake --install --strip`
# would; this rule comes first so it holds for every folder's rules.
if(XELO_INSTALL_STRIP)
  install(CODE "if(NOT DEFINED CMAKE_INSTALL_DO_STRIP AND CMAKE_INSTALL_CONFIG_NAME MATCHES \"^(Release|MinSizeRel)$\")
  set(CMAKE_INSTALL_DO_STRIP 1)
endif()")
endif()

# Every file the rules below and xelo_program install, relative to the
# prefix, goes into the build directory's installed.txt, which the install
# and package tests check against what was installed.
function(xelo_installed path)
  set_property(GLOBAL APPEND PROPERTY XELO_INSTALLED ${path})
endfunction()

function(xelo_write_install_list)
  get_property(files GLOBAL PROPERTY XELO_INSTALLED)
  list(SORT files)
  list(JOIN files "\n" text)
  file(WRITE ${PROJECT_BINARY_DIR}/installed.txt "${text}\n")
endfunction()

# xelo_install_gz(FILE DESTINATION [NAME]): FILE compressed at build time
# as Debian ships manual pages and documents (gzip -9n: the greatest
# compression, no name or time stamp), installed as DESTINATION/NAME.gz.
find_program(XELO_GZIP gzip REQUIRED)
function(xelo_install_gz file destination)
  get_filename_component(name ${file} NAME)
  if(ARGC GREATER 2)
    set(name ${ARGV2})
  endif()
  string(MAKE_C_IDENTIFIER "${destination}/${name}" id)
  set(plain ${PROJECT_BINARY_DIR}/gz/${destination}/${name})
  add_custom_command(
    OUTPUT ${plain}.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${file} ${plain}
    COMMAND ${XELO_GZIP} -9nf ${plain}
    DEPENDS ${file}
    COMMENT "Compressing ${name}"
    VERBATIM)
  add_custom_target(gz_${id} ALL DEPENDS ${plain}.gz)
  install(FILES ${plain}.gz DESTINATION ${destination})
  xelo_installed(${destination}/${name}.gz)
endfunction()

install(FILES ${PROJECT_SOURCE_DIR}/demo/xelodoc1.seq DESTINATION ${XELO_DATA_DIR})
install(FILES ${PROJECT_SOURCE_DIR}/demo/DEMO.IMG ${PROJECT_SOURCE_DIR}/demo/README.md
              ${PROJECT_SOURCE_DIR}/demo/xelodoc1.seq
        DESTINATION ${XELO_DATA_DIR}/demo)
foreach(f xelodoc1.seq demo/DEMO.IMG demo/README.md demo/xelodoc1.seq)
  xelo_installed(${XELO_DATA_DIR}/${f})
endforeach()

# The documents in share/doc/xelo1: the README, the copyright file (plain,
# as Debian wants it) and the changelog.
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
xelo_installed(${CMAKE_INSTALL_DOCDIR}/copyright)
xelo_install_gz(${PROJECT_SOURCE_DIR}/README.md ${CMAKE_INSTALL_DOCDIR})
xelo_install_gz(${PROJECT_SOURCE_DIR}/packaging/changelog ${CMAKE_INSTALL_DOCDIR})
