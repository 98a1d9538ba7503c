# One bad-input case: zarik-host must refuse it with exit status 2 and one
# line on stderr containing MESSAGE, print no trace, and write nothing. A
# message about the scenario (one that starts with its file name) is short:
# at most 300 bytes after the name, whatever the scenario holds.
#   cmake -DHOST=... [-DEMULATOR=...] -DSCENARIO=... [-DMODULE=...] -DMESSAGE=... -DOUT=... -P RunBadInput.cmake
# EMULATOR is the command (a list) the host runs under, e.g. the Windows
# build's wine-run.sh and its prefix; empty for a native host.
set(trace_file ${OUT}.trace)
file(REMOVE_RECURSE ${OUT} ${trace_file})
get_filename_component(trace_folder ${trace_file} DIRECTORY)
file(MAKE_DIRECTORY ${trace_folder})
set(args run ${SCENARIO} --out ${OUT} --trace ${trace_file})
if(MODULE)
  list(APPEND args --module ${MODULE})
endif()
execute_process(COMMAND ${EMULATOR} ${HOST} ${args}
                RESULT_VARIABLE status OUTPUT_VARIABLE stdout ERROR_VARIABLE stderr)
set(failures "")
if(NOT status EQUAL 2)
  string(APPEND failures "exit status ${status}, expected 2\n")
endif()
string(FIND "${stderr}" "${MESSAGE}" at)
if(at EQUAL -1)
  string(APPEND failures "the message lacks \"${MESSAGE}\"\n")
endif()
string(LENGTH "${SCENARIO}: " name_length)
string(SUBSTRING "${stderr}" 0 ${name_length} start)
if(start STREQUAL "${SCENARIO}: ")
  string(LENGTH "${stderr}" message_length)
  math(EXPR message_length "${message_length} - ${name_length}")
  if(message_length GREATER 301)  # the line's end included
    string(APPEND failures "the message is ${message_length} bytes after the file's name, expected at most 300\n")
  endif()
endif()
string(REGEX MATCHALL "\n" newlines "${stderr}")
list(LENGTH newlines lines)
if(NOT lines EQUAL 1)
  string(APPEND failures "stderr has ${lines} lines, expected one message\n")
endif()
if(NOT stdout STREQUAL "")
  string(APPEND failures "something was printed on stdout\n")
endif()
if(EXISTS ${OUT})
  string(APPEND failures "the out folder ${OUT} was created\n")
endif()
if(EXISTS ${trace_file})
  string(APPEND failures "the trace file ${trace_file} was written\n")
endif()
if(failures)
  string(SUBSTRING "${stderr}" 0 2000 shown)  # a message too long to read is shown by its start
  message(FATAL_ERROR "${failures}stderr was:\n${shown}")
endif()
message(STATUS "refused as expected: ${stderr}")
