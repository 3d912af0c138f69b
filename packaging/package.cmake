# `cmake --build --preset release --target package` makes zeilwacht_<version>_<arch>.deb in the
# build directory from the install rules. Its dependencies are computed from the binary by
# dpkg-shlibdeps, but what Qt loads at run time shlibdeps can't see: the X11 platform plugin,
# without which the program can't start on most desktops, is a dependency; the Wayland one is
# recommended, as the program runs through X11 wherever that is offered.
execute_process(
  COMMAND ${DPKG} --print-architecture
  OUTPUT_VARIABLE ZEILWACHT_DEB_ARCHITECTURE
  OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zeilwacht)
set(CPACK_PACKAGE_VENDOR Zeilwacht-Team)
set(CPACK_PACKAGE_CONTACT "Zeilwacht-Team <team@zeilwacht.example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "follows a growing log file, last line at the top")
set(CPACK_PACKAGE_DESCRIPTION
    "Zeilwacht shows one text file in a fixed-size, slightly translucent navy\n\
window, scrolled so that the file's last line stands at the top. It checks\n\
the file every 200 ms, reads it again when it changed, and tells in the\n\
window caption when it last read it. It only reads: nothing is written,\n\
locked or kept between runs.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# Directories as Debian has them, whatever the umask of the one who builds.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${ZEILWACHT_DEB_ARCHITECTURE})
set(CPACK_DEBIAN_FILE_NAME
    ${CPACK_PACKAGE_NAME}_${PROJECT_VERSION}_${CPACK_DEBIAN_PACKAGE_ARCHITECTURE}.deb)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded at run time: the X11 platform plugin and Qt's German texts (the editor's menu, standard
# buttons).
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland")
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)

include(CPack)
