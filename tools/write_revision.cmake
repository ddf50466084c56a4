# Writes OUT, the C++ file that defines rongfan::core::buildRevision(): the
# git revision of SOURCE_DIR, with "-dirty" when tracked files differ from it,
# or "" when SOURCE_DIR is not the top of a git work tree (a source tarball,
# perhaps unpacked inside some other repository). OUT is rewritten only when
# its text changes, so a build on the same revision recompiles nothing.
#   cmake -DSOURCE_DIR=DIR -DOUT=FILE -P write_revision.cmake
set(revision "")
find_program(GIT git)
if(GIT)
  execute_process(COMMAND ${GIT} -C ${SOURCE_DIR} rev-parse --show-toplevel
                  OUTPUT_VARIABLE top RESULT_VARIABLE failed
                  OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(NOT failed)
    file(REAL_PATH "${top}" top)
    file(REAL_PATH "${SOURCE_DIR}" source)
    if(top STREQUAL source)
      execute_process(COMMAND ${GIT} -C ${SOURCE_DIR} rev-parse --short=12 HEAD
                      OUTPUT_VARIABLE head RESULT_VARIABLE failed
                      OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
      if(NOT failed)
        set(revision "${head}")
        # No optional locks: a build must not take the index lock from a git
        # command running beside it.
        execute_process(COMMAND ${GIT} --no-optional-locks -C ${SOURCE_DIR}
                                status --porcelain --untracked-files=no
                        OUTPUT_VARIABLE changes ERROR_QUIET)
        if(NOT changes STREQUAL "")
          string(APPEND revision "-dirty")
        endif()
      endif()
    endif()
  endif()
endif()

set(text "// Written by tools/write_revision.cmake at build time.
#include \"core/version.h\"

std::string_view rongfan::core::buildRevision() { return \"${revision}\"; }
")
if(EXISTS "${OUT}")
  file(READ "${OUT}" old)
endif()
if(NOT old STREQUAL text)
  file(WRITE "${OUT}" "${text}")
endif()
