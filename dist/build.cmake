# What the executable learns from the build (entry/buildinfo.h): the source
# revision it is built from, looked at anew at every build, and the version
# of libieee1284 (of its Debian package, the library telling none itself).
execute_process(COMMAND dpkg-query -W -f=\${Version} libieee1284-3-dev
  OUTPUT_VARIABLE VELKOR_IEEE1284_VERSION ERROR_QUIET RESULT_VARIABLE failed)
if(failed OR VELKOR_IEEE1284_VERSION STREQUAL "")
  set(VELKOR_IEEE1284_VERSION "(version unknown)")
else()
  # The upstream version: no epoch, no Debian revision.
  string(REGEX REPLACE "^[0-9]+:" "" VELKOR_IEEE1284_VERSION "${VELKOR_IEEE1284_VERSION}")
  string(REGEX REPLACE "-[^-]*$" "" VELKOR_IEEE1284_VERSION "${VELKOR_IEEE1284_VERSION}")
endif()

set(VELKOR_BUILDINFO_SOURCE ${CMAKE_BINARY_DIR}/generated/buildinfo.cpp)
add_custom_target(velkor_buildinfo
  COMMAND ${CMAKE_COMMAND} -DSOURCE=${CMAKE_SOURCE_DIR} -DOUT=${VELKOR_BUILDINFO_SOURCE}
    -DIEEE1284_VERSION=${VELKOR_IEEE1284_VERSION} -P ${CMAKE_SOURCE_DIR}/dist/buildinfo.cmake
  BYPRODUCTS ${VELKOR_BUILDINFO_SOURCE} VERBATIM)
target_sources(velkor PRIVATE ${VELKOR_BUILDINFO_SOURCE})
target_include_directories(velkor PRIVATE ${CMAKE_SOURCE_DIR}/platform)
add_dependencies(velkor velkor_buildinfo)
