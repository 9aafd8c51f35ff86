# At the start of an install: the folders it is about to make (each of
# velkor_install_dirs below the prefix that does not exist yet, and every
# missing folder above it, the prefix's own included) go to velkor_dirs_file,
# beside the install's manifest and like it without the DESTDIR; make
# uninstall takes them away again once empty. What an earlier install into
# the same prefix made is kept on the list. A package's folders are
# dpkg's: packing lists none.
if(DEFINED ENV{VELKOR_PACKAGING})
  return()
endif()
set(made)
foreach(d IN LISTS velkor_install_dirs)
  set(path "${CMAKE_INSTALL_PREFIX}/${d}")
  while(NOT path STREQUAL "/" AND NOT path STREQUAL "" AND NOT IS_DIRECTORY "$ENV{DESTDIR}${path}")
    list(APPEND made "${path}")
    get_filename_component(path "${path}" DIRECTORY)
  endwhile()
endforeach()
if(EXISTS "${velkor_dirs_file}")
  file(STRINGS "${velkor_dirs_file}" before)
  foreach(path IN LISTS before)
    # The prefix, a folder below it or one above it.
    string(FIND "${path}/" "${CMAKE_INSTALL_PREFIX}/" below)
    string(FIND "${CMAKE_INSTALL_PREFIX}/" "${path}/" above)
    if(below EQUAL 0 OR above EQUAL 0)
      list(APPEND made "${path}")
    endif()
  endforeach()
endif()
list(REMOVE_DUPLICATES made)
list(JOIN made "\n" text)
file(WRITE "${velkor_dirs_file}" "${text}")
