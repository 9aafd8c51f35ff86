# The systemd user units of docs/, installed with their ExecStart naming the
# binary where this install puts it (the prefix is known only now).
foreach(name velkor-dvm-log.service velkor-metrics.service)
  set(unit share/doc/velkor/docs/${name})
  set(to "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${unit}")
  file(READ "${velkor_source_dir}/docs/${name}" text)
  string(REPLACE "\nExecStart=/usr/local/bin/velkor " "\nExecStart=${CMAKE_INSTALL_PREFIX}/bin/velkor " text "${text}")
  message(STATUS "Installing: ${to}")
  file(WRITE "${to}" "${text}")
  file(CHMOD "${to}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${CMAKE_INSTALL_PREFIX}/${unit}")
endforeach()
