# Where `cmake --install` (and make install, make deb) puts velkor, the same
# tree under any prefix: /usr/local from the source, /usr from the package.
# The modules go in lib/velkor/, which the binary finds from its own real
# path, so the prefix is chosen at install time and nothing is built for it.

# Installing never builds: make install builds first, and a package made
# in a tree where tests run must not rebuild that tree.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY TRUE)
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# The manual page and the changelog go compressed, as Debian has them;
# man reads velkor.1.gz as it reads velkor.1.
set(VELKOR_DIST_DIR ${CMAKE_BINARY_DIR}/dist)
set(VELKOR_DIST_FILES)
foreach(pair "velkor.1;velkor.1.gz" "changelog;changelog.gz")
  list(GET pair 0 source)
  list(GET pair 1 packed)
  add_custom_command(OUTPUT ${VELKOR_DIST_DIR}/${packed}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${VELKOR_DIST_DIR}
    COMMAND sh -c "gzip -9 -n -c \"$0\" > \"$1\"" ${CMAKE_SOURCE_DIR}/dist/${source} ${VELKOR_DIST_DIR}/${packed}
    DEPENDS ${CMAKE_SOURCE_DIR}/dist/${source} VERBATIM)
  list(APPEND VELKOR_DIST_FILES ${VELKOR_DIST_DIR}/${packed})
endforeach()
add_custom_target(velkor_dist ALL DEPENDS ${VELKOR_DIST_FILES})

# First, before any file: which of the folders below it does not exist yet.
# The list is the folders the rules below write in.
set(VELKOR_INSTALL_DIRS bin lib/velkor share/man/man1 share/libsigrokdecode/decoders/velkor
  share/bash-completion/completions share/applications share/doc/velkor/docs)
install(CODE "set(velkor_install_dirs \"${VELKOR_INSTALL_DIRS}\")
  set(velkor_dirs_file \"${CMAKE_BINARY_DIR}/install_dirs.txt\")
  set(velkor_source_dir \"${CMAKE_SOURCE_DIR}\")")
install(SCRIPT dist/installdirs.cmake)

set(VELKOR_DATA_FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
install(TARGETS velkor RUNTIME DESTINATION bin)
install(TARGETS velkor_window_module velkor_formats_module LIBRARY DESTINATION lib/velkor
  PERMISSIONS ${VELKOR_DATA_FILE_PERMISSIONS})
install(FILES ${VELKOR_DIST_DIR}/velkor.1.gz DESTINATION share/man/man1)
install(FILES decoders/velkor/__init__.py decoders/velkor/pd.py
  DESTINATION share/libsigrokdecode/decoders/velkor)
install(FILES dist/velkor.bash-completion DESTINATION share/bash-completion/completions RENAME velkor)
install(FILES dist/velkor.desktop DESTINATION share/applications)
install(FILES README.md dist/copyright ${VELKOR_DIST_DIR}/changelog.gz DESTINATION share/doc/velkor)
install(DIRECTORY docs/ DESTINATION share/doc/velkor/docs FILE_PERMISSIONS ${VELKOR_DATA_FILE_PERMISSIONS}
  PATTERN velkor-dvm-log.service EXCLUDE PATTERN velkor-metrics.service EXCLUDE)
install(SCRIPT dist/installunit.cmake)

include(dist/package.cmake)
