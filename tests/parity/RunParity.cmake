# One scenario on both targets; the runs must agree (see CMakeLists.txt here).
# Both run with --calls: the host calls, decoded, must be the same too
# (compare-calls), as the traces must.
#   cmake -DLINUX_HOST=... -DWINDOWS_HOST=... -DWINE_RUN=... -DWINE_PREFIX=...
#         -DSCENARIO=... [-DLINUX_MODULE=... -DWINDOWS_MODULE=...] -DOUT=...
#         -P RunParity.cmake
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT})

foreach(side linux windows)
  set(args run ${SCENARIO} --out ${OUT}/${side} --trace ${OUT}/${side}.trace --calls)
  if(side STREQUAL "linux")
    set(command ${LINUX_HOST})
    if(LINUX_MODULE)
      list(APPEND args --module ${LINUX_MODULE})
    endif()
  else()
    set(command ${WINE_RUN} ${WINE_PREFIX} ${WINDOWS_HOST})
    if(WINDOWS_MODULE)
      list(APPEND args --module ${WINDOWS_MODULE})
    endif()
  endif()
  execute_process(COMMAND ${command} ${args}
                  RESULT_VARIABLE ${side}_status OUTPUT_VARIABLE ${side}_stdout ERROR_VARIABLE ${side}_summary)
  # Everything but the paths of the module and of the results, and the
  # addresses of memory blocks GSRoot names in its reports, is compared.
  string(REGEX REPLACE "(^|\n)loaded [^\n]*" "\\1loaded <module>" summary "${${side}_summary}")
  string(REGEX REPLACE "\nresults in [^\n]*" "\nresults in <folder>" summary "${summary}")
  string(REGEX REPLACE "handle 0x[0-9a-fA-F]+" "handle <address>" summary "${summary}")
  file(WRITE ${OUT}/${side}.summary "${summary}")
  if(EXISTS ${OUT}/${side}/result.json)
    file(READ ${OUT}/${side}/result.json result)
    string(REGEX REPLACE "\n  \"module\": \"[^\n]*\",\n" "\n  \"module\": \"<module>\",\n" result "${result}")
    string(REGEX REPLACE "handle 0x[0-9a-fA-F]+" "handle <address>" result "${result}")
    file(WRITE ${OUT}/${side}.result.json "${result}")
  endif()
endforeach()

set(failures "")
if(NOT linux_status EQUAL windows_status)
  string(APPEND failures "exit status: Linux ${linux_status}, Windows ${windows_status}\n")
elseif(NOT linux_status MATCHES "^[01]$")
  string(APPEND failures "the scenario did not run: exit status ${linux_status}\n")
endif()
if(NOT linux_stdout STREQUAL "" OR NOT windows_stdout STREQUAL "")
  string(APPEND failures "something was printed on stdout (Wine?): ${linux_stdout}${windows_stdout}\n")
endif()

# The traces (banner date and time aside), then the summaries and results
# line by line, then the pictures.
foreach(what trace summary result.json)
  if(NOT EXISTS ${OUT}/linux.${what} OR NOT EXISTS ${OUT}/windows.${what})
    string(APPEND failures "no ${what} from both runs\n")
    continue()
  endif()
  execute_process(COMMAND ${LINUX_HOST} compare-traces ${OUT}/linux.${what} ${OUT}/windows.${what}
                  RESULT_VARIABLE same ERROR_VARIABLE difference)
  if(NOT same EQUAL 0)
    string(APPEND failures "${what}: ${difference}")
  endif()
endforeach()
if(EXISTS ${OUT}/linux/result.json AND EXISTS ${OUT}/windows/result.json)
  execute_process(COMMAND ${LINUX_HOST} compare-calls ${OUT}/linux/result.json ${OUT}/windows/result.json
                  RESULT_VARIABLE same ERROR_VARIABLE difference)
  if(NOT same EQUAL 0)
    string(APPEND failures "host calls: ${difference}")
  endif()
endif()
# A plan read from a drawing is written back as plan-after.dxf too.
set(outputs plan-before.svg plan-after.svg)
if(EXISTS ${OUT}/linux/plan-after.dxf OR EXISTS ${OUT}/windows/plan-after.dxf)
  list(APPEND outputs plan-after.dxf)
endif()
foreach(picture IN LISTS outputs)
  if(NOT EXISTS ${OUT}/linux/${picture} OR NOT EXISTS ${OUT}/windows/${picture})
    string(APPEND failures "no ${picture} from both runs\n")
  else()
    file(SHA256 ${OUT}/linux/${picture} linux_hash)
    file(SHA256 ${OUT}/windows/${picture} windows_hash)
    if(NOT linux_hash STREQUAL windows_hash)
      string(APPEND failures "${picture} differs: ${OUT}/linux/${picture} and ${OUT}/windows/${picture}\n")
    endif()
  endif()
endforeach()

if(failures)
  message(FATAL_ERROR "${failures}Windows summary:\n${windows_summary}")
endif()
message(STATUS "the same on both targets (exit status ${linux_status})")
