# `cpack -G DEB` in the build folder makes the Debian package of what `cmake --install`
# installs, under /usr (scripts/package-test.sh builds and checks it).
set(CPACK_PACKAGE_NAME corvane)
set(CPACK_PACKAGE_VENDOR "Corvane")
set(CPACK_PACKAGE_CONTACT "Corvane developers <corvane@example.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Maildir mail client with a spam filter that learns from your mail")
set(CPACK_PACKAGE_DESCRIPTION
    "corvane reads the mail in a Maildir and hosts the Corvane add-in, a Bayesian spam filter \
that learns from the mail filed as spam and as nonspam and moves new spam out of the Inbox. \
A systemd user unit, corvane-watch.service, scans the Inbox whenever mail arrives.")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION mail)
# dpkg-shlibdeps finds what the program and its libraries link (GMime, libxml2, SQLite, the C++
# runtime); our own libraries are in the package. The Qt widgets runtime of the desktop window
# is named too, so that the package is right also while no library in it links Qt itself; it
# brings the X11 platform plugin, and Qt's Wayland plugin is recommended.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6widgets6 (>= 6.4)")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland")
include(CPack)
