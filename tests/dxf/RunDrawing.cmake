# One drawing loaded with no steps (zarik-host run DRAWING.dxf): it must
# load (exit 0), the summary must hold SUMMARY, and plan-after.dxf must be
# the drawing byte for byte, since the run changed nothing.
#   cmake -DHOST=... [-DEMULATOR=...] -DDRAWING=... -DSUMMARY=... -DOUT=... -P RunDrawing.cmake
# EMULATOR is the command (a list) the host runs under; empty for a native host.
file(REMOVE_RECURSE ${OUT})
# The trace goes beside the output folder; --trace writes into a folder that
# exists and never makes one.
get_filename_component(trace_folder ${OUT}.trace DIRECTORY)
file(MAKE_DIRECTORY ${trace_folder})
execute_process(COMMAND ${EMULATOR} ${HOST} run ${DRAWING} --out ${OUT} --trace ${OUT}.trace
                RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE stderr)
set(failures "")
if(NOT status EQUAL 0)
  string(APPEND failures "exit status ${status}, expected 0\n")
endif()
string(FIND "${stderr}" "${SUMMARY}" at)
if(at EQUAL -1)
  string(APPEND failures "the summary lacks \"${SUMMARY}\"\n")
endif()
if(status EQUAL 0)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${DRAWING} ${OUT}/plan-after.dxf RESULT_VARIABLE differs)
  if(differs)
    string(APPEND failures "plan-after.dxf is not the drawing byte for byte, though nothing was changed\n")
  endif()
endif()
if(failures)
  string(SUBSTRING "${stderr}" 0 3000 shown)
  message(FATAL_ERROR "${failures}stderr was:\n${shown}")
endif()
