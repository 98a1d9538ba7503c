# Each case of EntryAnswers.cpp through the compiler, syntax only: case 0 must
# compile, the others must be refused.
#   cmake -DCOMPILER=... [-DFLAGS=...] "-DINCLUDES=dir|dir|..." -DSOURCE=... -DCASES=N -P RunEntryAnswers.cmake
set(failures "")
separate_arguments(flags UNIX_COMMAND "${FLAGS}")
string(REPLACE "|" ";" includes "${INCLUDES}")
set(include_flags "")
foreach(dir IN LISTS includes)
  list(APPEND include_flags -I${dir})
endforeach()
math(EXPR last "${CASES} - 1")
foreach(case RANGE 0 ${last})
  execute_process(COMMAND ${COMPILER} ${flags} -std=c++17 -fsyntax-only ${include_flags} -DCASE=${case} ${SOURCE}
                  RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE errors)
  if(case EQUAL 0 AND NOT status EQUAL 0)
    string(APPEND failures "case 0 (an entry's work as the entries write it) does not compile:\n${errors}\n")
  elseif(NOT case EQUAL 0 AND status EQUAL 0)
    string(APPEND failures "case ${case} compiles, but its work answers unlogged or does not fit its entry\n")
  endif()
endforeach()
if(failures)
  message(FATAL_ERROR "${failures}")
endif()
message(STATUS "case 0 compiles; cases 1 to ${last} are refused")
