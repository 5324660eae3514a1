# The Debian package: `cpack -G DEB` in the build directory. The library
# dependencies are read from the programs by dpkg-shlibdeps; the copyright
# file, the changelog and the lintian overrides are in packaging/.
set(CPACK_PACKAGE_NAME xelo1)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_CONTACT
    "XELO1 for Linux maintainers <maintainers@users.noreply.c-seed-7759d7dc.example>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION editors)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "cups-client")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "The designer xelo1 paints data-entry screens of up to ten pages in a\nterminal and saves them as image files; qf starts it, sheetlaunch\nstarts the spreadsheet. xelo-entry fills in a designed image record by\nrecord, with every check of its fields, into a CSV worksheet or a\nPostgreSQL table; xelo-img shows, checks and converts image files.")
# xelo-web comes with its service, which runs as the system user xelo
# that the postinst makes.
if(TARGET xelo_web_program)
  set(CPACK_XELO_WEB_UNIT ${PROJECT_SOURCE_DIR}/packaging/xelo-web@.service)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS adduser)
  set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${PROJECT_SOURCE_DIR}/packaging/postinst)
  set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
  string(APPEND CPACK_DEBIAN_PACKAGE_DESCRIPTION
         "\nxelo-web serves the same forms to clerks in a browser, as a systemd\nservice per directory of images.")
endif()
set(CPACK_INSTALL_SCRIPTS ${PROJECT_SOURCE_DIR}/packaging/install.cmake)
set(CPACK_GENERATOR DEB)
include(CPack)
