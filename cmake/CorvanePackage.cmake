# `cpack -G DEB` in the build folder makes the Debian package of what `cmake --install`
# installs, under /usr (scripts/package-test.sh builds and checks it).
set(CPACK_PACKAGE_NAME corvane)
set(CPACK_PACKAGE_VENDOR "Corvane")
set(CPACK_PACKAGE_CONTACT "Corvane developers <corvane@example.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Maildir mail client with a spam filter that learns from your mail")
# Lines of at most 80 characters, as Debian's control files want them.
set(CPACK_PACKAGE_DESCRIPTION
    "corvane reads the mail in a Maildir and hosts the Corvane add-in, a Bayesian\n\
spam filter that learns from the mail filed as spam and as nonspam and moves\n\
new spam out of the Inbox. A systemd user unit, corvane-watch.service, scans\n\
the Inbox whenever mail arrives.")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION mail)
# dpkg-shlibdeps finds what the program and its libraries link (GMime, SQLite, the C++
# runtime); our own libraries are in the package. The Qt widgets runtime of the desktop window
# is named too, so that the package is right also while no library in it links Qt itself; it
# brings the X11 platform plugin, and Qt's Wayland plugin is recommended. So is libxml2, which
# the HTML reader opens by its soname, libxml2.so.2, when a message has HTML to read
# (platform/mapi/src/html_text.cpp), and which dpkg-shlibdeps therefore cannot see.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6widgets6 (>= 6.4), libxml2 (>= 2.9.11)")
# Nothing is recommended: the window needs only what Depends brings (the X11 platform plugin
# runs it on a Wayland desktop too, through Xwayland). Qt's Wayland plugin, for a window of
# Wayland's own, is only suggested, as it brings a dozen packages of its own.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "qt6-wayland")
include(CPack)

# /usr/share/doc/corvane: the copyright file and the changelog (gzipped, with no name or time
# in its header, as Debian keeps them).
configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/changelog.in ${CMAKE_BINARY_DIR}/doc/changelog @ONLY)
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/doc/changelog.gz
  COMMAND gzip -9nkf ${CMAKE_BINARY_DIR}/doc/changelog
  DEPENDS ${CMAKE_BINARY_DIR}/doc/changelog)
add_custom_target(corvane_changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/doc/changelog.gz)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/debian/copyright ${CMAKE_BINARY_DIR}/doc/changelog.gz
        DESTINATION ${CORVANE_INSTALL_DOCDIR})
