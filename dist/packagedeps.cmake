# Included by cpack (CPACK_PROJECT_CONFIG_FILE) before it packs. The
# package's Depends are the libraries that the binary and its modules link,
# as dpkg-shlibdeps finds them, run here on the built files: CPack's own run
# of it would also add an ldconfig call to postinst and postrm for the
# modules below /usr/lib, which are velkor's alone (in lib/velkor/, never on
# the loader's path), where Debian wants no maintainer script at all.
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()
# The install rules see it: the package's folders are dpkg's to remove.
set(ENV{VELKOR_PACKAGING} 1)
find_program(VELKOR_SHLIBDEPS dpkg-shlibdeps)
if(NOT VELKOR_SHLIBDEPS)
  message(FATAL_ERROR "velkor: the package's dependencies need dpkg-shlibdeps (make deps-deb)")
endif()
set(work "${CPACK_PACKAGE_DIRECTORY}/_velkor_shlibdeps")
file(REMOVE_RECURSE "${work}")
# dpkg-shlibdeps wants a debian/control, which may be empty.
file(WRITE "${work}/debian/control" "")
execute_process(COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C ${VELKOR_SHLIBDEPS} -O ${CPACK_VELKOR_LINKED_FILES}
  WORKING_DIRECTORY "${work}" OUTPUT_VARIABLE said ERROR_VARIABLE errors RESULT_VARIABLE failed)
file(REMOVE_RECURSE "${work}")
if(failed OR NOT said MATCHES "shlibs:Depends=([^\n]*)")
  message(FATAL_ERROR "velkor: dpkg-shlibdeps ${CPACK_VELKOR_LINKED_FILES} failed: ${errors}")
endif()
set(CPACK_DEBIAN_PACKAGE_DEPENDS "${CMAKE_MATCH_1}")
