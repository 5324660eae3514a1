# Run by cpack only, into its staging tree: what belongs to the Debian
# package and not to an install of its own (file(INSTALL) adds the
# staging DESTDIR).
file(INSTALL ${CMAKE_CURRENT_LIST_DIR}/lintian-overrides
     DESTINATION ${CPACK_PACKAGING_INSTALL_PREFIX}/share/lintian/overrides
     RENAME xelo1 PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
