# make uninstall: removes every file the last install wrote, as its manifest
# lists them, then the directories of velkor's own that are left empty, and
# those the install made (install_dirs.txt beside the manifest), once empty.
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
# The directories that are velkor's alone (lib/velkor, share/doc/velkor,
# the decoder's), and those the install made, such as a new prefix's bin;
# never a shared one that was there before.
set(own)
foreach(d IN LISTS dirs)
  if(d MATCHES "/velkor(/docs)?$")
    list(APPEND own "${d}")
  endif()
endforeach()
get_filename_component(listed_dirs "${MANIFEST}" DIRECTORY)
set(listed_dirs "${listed_dirs}/install_dirs.txt")
if(EXISTS "${listed_dirs}")
  file(STRINGS "${listed_dirs}" made)
  foreach(d IN LISTS made)
    list(APPEND own "${DESTDIR}${d}")
  endforeach()
endif()
# Deepest first, so that a folder emptied of its folders goes too.
list(REMOVE_DUPLICATES own)
list(SORT own ORDER DESCENDING)
foreach(d IN LISTS own)
  if(IS_DIRECTORY "${d}" AND NOT IS_SYMLINK "${d}")
    file(GLOB left "${d}/*" "${d}/.*")
    if(NOT left)
      # Empty, as just seen: removing it "recursively" removes it alone.
      file(REMOVE_RECURSE "${d}")
      message(STATUS "removed ${d}/")
    endif()
  endif()
endforeach()
