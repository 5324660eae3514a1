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

install(FILES ${PROJECT_SOURCE_DIR}/demo/xelodoc1.seq DESTINATION ${XELO_DATA_DIR})
install(FILES ${PROJECT_SOURCE_DIR}/demo/DEMO.IMG ${PROJECT_SOURCE_DIR}/demo/README.md
              ${PROJECT_SOURCE_DIR}/demo/xelodoc1.seq
        DESTINATION ${XELO_DATA_DIR}/demo)
