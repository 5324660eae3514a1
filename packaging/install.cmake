# Run by cpack only, into its staging tree: what belongs to the Debian
# package and not to an install of its own (file(INSTALL) adds the
# staging DESTDIR).
file(INSTALL ${CMAKE_CURRENT_LIST_DIR}/lintian-overrides
     DESTINATION ${CPACK_PACKAGING_INSTALL_PREFIX}/share/lintian/overrides
     RENAME xelo1 PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
# The service of xelo-web, where Debian 12 keeps the units of packages.
if(CPACK_XELO_WEB_UNIT)
  file(INSTALL ${CPACK_XELO_WEB_UNIT} DESTINATION ${CPACK_PACKAGING_INSTALL_PREFIX}/lib/systemd/system
       PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endif()
