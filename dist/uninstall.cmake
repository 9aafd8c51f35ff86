# make uninstall: removes every file the last install wrote, as its manifest
# lists them, then the directories of velkor's own that are left empty.
# cmake -DMANIFEST=build/install_manifest.txt [-DDESTDIR=DIR] -P dist/uninstall.cmake
# The manifest lists the paths without the DESTDIR they were staged in: the
# same DESTDIR must be given again.
if(NOT EXISTS "${MANIFEST}")
  message(FATAL_ERROR "velkor: no ${MANIFEST}: nothing was installed from this build tree")
endif()
file(STRINGS "${MANIFEST}" listed)
set(files)
foreach(f IN LISTS listed)
  list(APPEND files "${DESTDIR}${f}")
endforeach()
set(dirs)
foreach(f IN LISTS files)
  if(EXISTS "${f}" OR IS_SYMLINK "${f}")
    file(REMOVE "${f}")
    message(STATUS "removed ${f}")
  endif()
  get_filename_component(d "${f}" DIRECTORY)
  list(APPEND dirs "${d}")
endforeach()
# Only the directories that are velkor's alone (lib/velkor, share/doc/velkor,
# the decoder's), deepest first; never a shared one such as bin.
list(REMOVE_DUPLICATES dirs)
list(SORT dirs ORDER DESCENDING)
foreach(d IN LISTS dirs)
  if(d MATCHES "/velkor(/docs)?$" AND IS_DIRECTORY "${d}")
    file(GLOB left "${d}/*" "${d}/.*")
    if(NOT left)
      # Empty, as just seen: removing it "recursively" removes it alone.
      file(REMOVE_RECURSE "${d}")
      message(STATUS "removed ${d}/")
    endif()
  endif()
endforeach()
