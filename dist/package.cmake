# make deb: CPack's DEB generator over the same install rules, prefix /usr.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME velkor)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(VELKOR_MAINTAINER "velkor maintainers <maintainers@users.noreply.c-seed-f5bed43c.example>"
  CACHE STRING "The Maintainer of the Debian package")
set(CPACK_PACKAGE_CONTACT "${VELKOR_MAINTAINER}")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries the binary and its modules link, as dpkg-shlibdeps finds
# them (dist/packagedeps.cmake runs it); nothing the tests use.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
set(CPACK_VELKOR_LINKED_FILES ${CMAKE_BINARY_DIR}/velkor ${CMAKE_BINARY_DIR}/velkor-window.so
  ${CMAKE_BINARY_DIR}/velkor-formats.so)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_SOURCE_DIR}/dist/packagedeps.cmake)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "sigrok-cli, pulseview, gnuplot")
set(CPACK_STRIP_FILES ON)
# The summary, then the long description (CPack indents it, an empty line
# becomes " .").
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "oscilloscope and voltmeter for the MORLESK VELKOR unit
velkor turns a Linux PC and the MORLESK VELKOR acquisition unit on the
parallel printer port into a digital storage oscilloscope and a digital
voltmeter, as the DOS program that came with the unit did: a text-mode
main menu on the function keys, a voltmeter screen and a 640 x 200 scope
screen, in a terminal or in a window.

A built-in simulated unit stands in without the real one. Frames are
saved as PNG, CSV and sigrok sessions; the package holds the sigrok
protocol decoder of the unit's wire.")
include(CPack)
