# Writes OUT, the source that tells what the build learned: the git revision
# of SOURCE ("" when it is no git work tree or git is missing) and
# IEEE1284_VERSION. Touched only when that changed, so that a build with
# nothing new relinks nothing.
find_program(GIT git)
set(revision "")
if(GIT)
  # No optional locks: a build never holds up, nor is held up by, a git
  # command running in the same tree.
  execute_process(COMMAND ${GIT} --no-optional-locks -C ${SOURCE} describe --always --dirty --abbrev=12
    OUTPUT_VARIABLE revision OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE failed)
  if(failed)
    set(revision "")
  endif()
endif()
set(text "// Written by the build (dist/buildinfo.cmake).
#include \"entry/buildinfo.h\"

const char* velkor::plat::build_revision() { return \"${revision}\"; }
const char* velkor::plat::built_ieee1284_version() { return \"${IEEE1284_VERSION}\"; }
")
set(old "")
if(EXISTS ${OUT})
  file(READ ${OUT} old)
endif()
if(NOT old STREQUAL text)
  file(WRITE ${OUT} "${text}")
endif()
