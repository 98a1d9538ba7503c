# zarik-host's call log through the host, on either target:
#   MODE demo:     run DEMO with --calls; every line of LINES must be in the
#                  summary, in that order, and the run must hold
#   MODE limited:  run DEMO with --calls-entries 144,FreeHandle --calls-file
#                  and --calls-table: the file holds those entries' lines of
#                  LINES alone, and so does result.json; the summary says
#                  where they are and ends with the table; a name that is no
#                  entry is refused as a bad command line
#   MODE compare:  compare-calls on the small results in CALLS: the same
#                  file matches; two that differ give the first difference;
#                  a result without calls is bad input; and on what run
#                  writes: two runs of DEMO with entry 70 faulted (its box
#                  left unfilled) match, and so do two with their calls
#                  limited to some entries
#   cmake -DHOST=... [-DEMULATOR=...] -DMODE=... [-DDEMO=... -DLINES=...] [-DCALLS=...] -DOUT=... -P RunCalls.cmake
set(failures "")
if(MODE STREQUAL "demo")
  file(REMOVE_RECURSE ${OUT})
  get_filename_component(trace_folder ${OUT} DIRECTORY)
  file(MAKE_DIRECTORY ${trace_folder})
  execute_process(COMMAND ${EMULATOR} ${HOST} run ${DEMO} --calls --out ${OUT} --trace ${OUT}.trace
                  RESULT_VARIABLE status ERROR_VARIABLE summary)
  if(NOT status EQUAL 0)
    string(APPEND failures "exit status ${status}, expected 0\n")
  endif()
  file(STRINGS ${LINES} expected)
  set(from 0)
  foreach(line IN LISTS expected)
    string(SUBSTRING "${summary}" ${from} -1 rest)
    string(FIND "${rest}" "\n  ${line}\n" at)
    if(at EQUAL -1)
      string(APPEND failures "not in the summary (after what came before): ${line}\n")
    else()
      math(EXPR from "${from} + ${at} + 1")
    endif()
  endforeach()
  if(NOT EXISTS ${OUT}/result.json)
    string(APPEND failures "no result.json\n")
  else()
    file(READ ${OUT}/result.json result)
    if(NOT result MATCHES "\"hostCalls\": {\n    \"calls\": \\[\n      \"0 10 menu=")
      string(APPEND failures "result.json has no \"hostCalls\" starting with entry 10\n")
    endif()
  endif()
elseif(MODE STREQUAL "limited")
  file(REMOVE_RECURSE ${OUT})
  execute_process(COMMAND ${EMULATOR} ${HOST} run ${DEMO} --calls-entries 144,FreeHandle --calls-file ${OUT}.calls
                          --calls-table --out ${OUT} --trace ${OUT}.trace
                  RESULT_VARIABLE status ERROR_VARIABLE summary)
  if(NOT status EQUAL 0)
    string(APPEND failures "exit status ${status}, expected 0\n")
  endif()
  file(STRINGS ${OUT}.calls logged)
  file(STRINGS ${LINES} expected)
  foreach(line IN LISTS expected)
    if(line MATCHES "^[^ ]+ (144 |GSRoot FreeHandle)")
      list(FIND logged "${line}" at)
      if(at EQUAL -1)
        string(APPEND failures "not in the calls' file: ${line}\n")
      endif()
    endif()
  endforeach()
  foreach(line IN LISTS logged)
    if(NOT line MATCHES "^[^ ]+ (144 ACAPI_Element_GetMemo|GSRoot FreeHandle)\\(")
      string(APPEND failures "a call of another entry in the calls' file: ${line}\n")
    endif()
  endforeach()
  if(NOT summary MATCHES "\nhost calls \\([0-9]+\\): in [^\n]*calls-limited.calls\n")
    string(APPEND failures "the summary does not say where the calls are\n")
  endif()
  if(NOT summary MATCHES "host calls by entry [^\n]*\n +entry +calls +errors +time \\(ms\\)\n +144 ACAPI_Element_GetMemo +[0-9]+ +0 +[0-9.]+\n +GSRoot FreeHandle +[0-9]+ +0 +[0-9.]+\n")
    string(APPEND failures "no table of the two entries at the end of the summary:\n${summary}\n")
  endif()
  file(READ ${OUT}/result.json result)
  string(REGEX MATCHALL "\n      \"[0-9-]+ [^\"]*" json_calls "${result}")
  foreach(call IN LISTS json_calls)
    if(NOT call MATCHES "^\n      \"[0-9-]+ (144 |FreeHandle )")
      string(APPEND failures "a call of another entry in result.json: ${call}\n")
    endif()
  endforeach()
  execute_process(COMMAND ${EMULATOR} ${HOST} run ${DEMO} --calls-entries 144,ACAPI_Nothing --out ${OUT}-refused
                  RESULT_VARIABLE status ERROR_VARIABLE message)
  if(NOT status EQUAL 2 OR NOT message MATCHES "ACAPI_Nothing" OR EXISTS ${OUT}-refused)
    string(APPEND failures "an unknown entry: exit ${status}, expected 2 and nothing written; ${message}\n")
  endif()
elseif(MODE STREQUAL "compare")
  execute_process(COMMAND ${EMULATOR} ${HOST} compare-calls ${CALLS}/before.calls ${CALLS}/before.calls
                  RESULT_VARIABLE status ERROR_VARIABLE message)
  if(NOT status EQUAL 0 OR NOT message STREQUAL "")
    string(APPEND failures "a file against itself: exit ${status}, ${message}\n")
  endif()
  execute_process(COMMAND ${EMULATOR} ${HOST} compare-calls ${CALLS}/before.calls ${CALLS}/after.calls
                  RESULT_VARIABLE status ERROR_VARIABLE message)
  set(expected "${CALLS}/before.calls and ${CALLS}/after.calls: call 3 differs: \"editPars={editKind='DRAG', withDelete=1, fromPoint=(0, 0), toPoint=(0, -41.8)}\" against \"editPars={editKind='DRAG', withDelete=1, fromPoint=(0, 0), toPoint=(0, -41.9)}\"
  ${CALLS}/before.calls: /steps/1 156 ACAPI_Element_Edit(elems=[{neigKind=text, elemIndex=1}], count=1, editPars={editKind='DRAG', withDelete=1, fromPoint=(0, 0), toPoint=(0, -41.8)}) = NoError
  ${CALLS}/after.calls: /steps/1 156 ACAPI_Element_Edit(elems=[{neigKind=text, elemIndex=1}], count=1, editPars={editKind='DRAG', withDelete=1, fromPoint=(0, 0), toPoint=(0, -41.9)}) = NoError
")
  if(NOT status EQUAL 1 OR NOT message STREQUAL expected)
    string(APPEND failures "two that differ: exit ${status}, expected 1; message:\n${message}expected:\n${expected}")
  endif()
  execute_process(COMMAND ${EMULATOR} ${HOST} compare-calls ${CALLS}/before.calls ${CALLS}/leaking.calls
                  RESULT_VARIABLE status ERROR_VARIABLE message)
  if(NOT status EQUAL 1 OR NOT message MATCHES "call 4 is in [^\n]*before.calls only [^\n]*\n  [^\n]*before.calls: /steps/1 GSRoot FreeHandle\\(h2\\)\n$")
    string(APPEND failures "a call left out: exit ${status}, expected 1; message:\n${message}")
  endif()
  execute_process(COMMAND ${EMULATOR} ${HOST} compare-calls ${CALLS}/before.calls ${CALLS}/no-calls.calls
                  RESULT_VARIABLE status ERROR_VARIABLE message)
  if(NOT status EQUAL 2 OR NOT message MATCHES "no-calls.calls: no \"hostCalls\"")
    string(APPEND failures "a result without calls: exit ${status}, expected 2; message: ${message}")
  endif()

  file(REMOVE_RECURSE ${OUT})
  file(MAKE_DIRECTORY ${OUT})
  file(READ ${DEMO} demo)
  string(REGEX REPLACE "^{" "{\"host\": {\"faults\": [{\"entry\": 70, \"answer\": \"APIERR_BADPARS\"}]}, " faulted "${demo}")
  file(WRITE ${OUT}/faulted.json "${faulted}")
  foreach(options "--calls" "--calls-entries;70,144,FreeHandle")
    string(MAKE_C_IDENTIFIER "${options}" name)
    foreach(run first second)
      execute_process(COMMAND ${EMULATOR} ${HOST} run ${OUT}/faulted.json ${options} --out ${OUT}/${name}-${run}
                      --trace ${OUT}/${name}-${run}.trace RESULT_VARIABLE status ERROR_VARIABLE summary)
      if(NOT EXISTS ${OUT}/${name}-${run}/result.json)
        string(APPEND failures "${options}: no result.json (exit ${status})\n${summary}\n")
      endif()
    endforeach()
    file(READ ${OUT}/${name}-first/result.json result)
    if(NOT result MATCHES "\"[0-9]+ 70 code=.CABO., [^\"]*box=not filled = APIERR_BADPARS\"")
      string(APPEND failures "${options}: entry 70 is not in result.json's calls, its box not filled\n")
    endif()
    execute_process(COMMAND ${EMULATOR} ${HOST} compare-calls ${OUT}/${name}-first/result.json
                            ${OUT}/${name}-second/result.json
                    RESULT_VARIABLE status ERROR_VARIABLE message)
    if(NOT status EQUAL 0 OR NOT message STREQUAL "")
      string(APPEND failures "two runs with ${options}: exit ${status}, expected 0; message:\n${message}")
    endif()
  endforeach()
endif()
if(failures)
  message(FATAL_ERROR "${failures}")
endif()
