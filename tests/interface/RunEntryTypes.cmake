# Each case of EntryTypes.cpp through the compiler, syntax only: case 0 must
# compile, the others must be refused.
#   cmake -DCOMPILER=... [-DFLAGS=...] -DINCLUDE=... -DSOURCE=... -DCASES=N -P RunEntryTypes.cmake
set(failures "")
separate_arguments(flags UNIX_COMMAND "${FLAGS}")
math(EXPR last "${CASES} - 1")
foreach(case RANGE 0 ${last})
  execute_process(COMMAND ${COMPILER} ${flags} -std=c++17 -fsyntax-only -I${INCLUDE} -DCASE=${case} ${SOURCE}
                  RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE errors)
  if(case EQUAL 0 AND NOT status EQUAL 0)
    string(APPEND failures "case 0 (the table used as declared) does not compile:\n${errors}\n")
  elseif(NOT case EQUAL 0 AND status EQUAL 0)
    string(APPEND failures "case ${case} compiles, but pairs an entry with a type its declaration refuses\n")
  endif()
endforeach()
if(failures)
  message(FATAL_ERROR "${failures}")
endif()
message(STATUS "case 0 compiles; cases 1 to ${last} are refused")
