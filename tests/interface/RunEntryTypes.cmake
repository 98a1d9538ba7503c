# Each case of a compile-only source through the compiler, syntax only: case
# 0 must compile, the others must be refused (EntryTypes.cpp here, and the
# host's tests/host/compile/EntryAnswers.cpp).
#   cmake -DCOMPILER=... [-DFLAGS=...] "-DINCLUDE=dir[|dir...]" -DSOURCE=... -DCASES=N -P RunEntryTypes.cmake
set(failures "")
separate_arguments(flags UNIX_COMMAND "${FLAGS}")
string(REPLACE "|" ";" includes "${INCLUDE}")
set(include_flags "")
foreach(dir IN LISTS includes)
  list(APPEND include_flags -I${dir})
endforeach()
math(EXPR last "${CASES} - 1")
foreach(case RANGE 0 ${last})
  execute_process(COMMAND ${COMPILER} ${flags} -std=c++17 -fsyntax-only ${include_flags} -DCASE=${case} ${SOURCE}
                  RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE errors)
  if(case EQUAL 0 AND NOT status EQUAL 0)
    string(APPEND failures "case 0 (written as the declarations allow) does not compile:\n${errors}\n")
  elseif(NOT case EQUAL 0 AND status EQUAL 0)
    string(APPEND failures "case ${case} compiles, but is written as a declaration refuses\n")
  endif()
endforeach()
if(failures)
  message(FATAL_ERROR "${failures}")
endif()
message(STATUS "case 0 compiles; cases 1 to ${last} are refused")
