# The module is built reproducibly: the same commit gives the same module
# file and the same debug file, byte for byte, whatever folder it is built in
# and whenever. Included by addon/CMakeLists.txt, so that all of it holds for
# the module's own compiles and link (addon/ and addon/resources/) and for
# nothing else.
#
# Build date. The module's banner prints __DATE__ and __TIME__, which GCC
# takes from the environment variable SOURCE_DATE_EPOCH (as UTC) when it is
# set. The module's compiles run with it set (a compiler launcher) to, in this
# order:
#   - SOURCE_DATE_EPOCH of the configure step's environment, when it is set:
#     the reproducible-builds convention, for whoever wants another date;
#   - the date of the last commit (git log -1 --format=%ct), when the source
#     folder is a git checkout; a new commit re-runs the configure step;
#   - otherwise a fixed date, Feb 10 2003 15:41:27 UTC, so that a copy of the
#     sources outside git builds the same module every time too.
# The value is written to ${CMAKE_BINARY_DIR}/SOURCE_DATE_EPOCH: the sources
# that use the date are recompiled when it changes, and scripts/make-dist.sh
# dates the files of the zip with it.
#
# Folders. The source folder is "." and the build folder "build" in the debug
# information and in __FILE__, so neither leaks into the module, and the
# debug file, whose CRC the module's debug link holds, is the same from any
# folder. A debugger finds the sources by those relative names when started
# in the source folder, or after "directory <source folder>" in gdb.
#
# Link time stamp (Windows). The PE header and the export table carry none:
# the linker writes none (--no-insert-timestamp), and the strip step keeps it
# so (objcopy --preserve-dates, addon/CMakeLists.txt).

include_guard(DIRECTORY)

set(_zarik_fixed_epoch 1044891687)   # Feb 10 2003 15:41:27 UTC
set(ZARIK_BUILD_COMMIT "")

if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(ZARIK_SOURCE_DATE_EPOCH "$ENV{SOURCE_DATE_EPOCH}")
  if(NOT ZARIK_SOURCE_DATE_EPOCH MATCHES "^[0-9]+$")
    message(FATAL_ERROR "SOURCE_DATE_EPOCH \"${ZARIK_SOURCE_DATE_EPOCH}\" (from the environment) is not a "
                        "number of seconds since 1970-01-01 00:00 UTC: set it to one (such as what "
                        "git log -1 --format=%ct prints), or unset it for the last commit's date")
  endif()
  message(STATUS "The module's build date: SOURCE_DATE_EPOCH ${ZARIK_SOURCE_DATE_EPOCH} from the environment")
else()
  set(ZARIK_SOURCE_DATE_EPOCH "")
  set(_zarik_no_date_why "git is not installed")
  find_package(Git QUIET)
  if(GIT_EXECUTABLE)
    # Only a checkout of this very tree counts, not one that merely holds it.
    execute_process(COMMAND ${GIT_EXECUTABLE} rev-parse --show-toplevel
                    WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
                    RESULT_VARIABLE _zarik_git_result OUTPUT_VARIABLE _zarik_git_top
                    ERROR_VARIABLE _zarik_git_error OUTPUT_STRIP_TRAILING_WHITESPACE)
    file(REAL_PATH "${CMAKE_SOURCE_DIR}" _zarik_source_real)
    if(_zarik_git_result EQUAL 0)
      file(REAL_PATH "${_zarik_git_top}" _zarik_git_top)
    endif()
    if(NOT _zarik_git_result EQUAL 0)
      string(STRIP "${_zarik_git_error}" _zarik_no_date_why)
    elseif(NOT _zarik_git_top STREQUAL _zarik_source_real)
      set(_zarik_no_date_why "the source folder is not the top of a git checkout")
    else()
      execute_process(COMMAND ${GIT_EXECUTABLE} log -1 --format=%ct
                      WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
                      RESULT_VARIABLE _zarik_git_result OUTPUT_VARIABLE _zarik_git_date
                      ERROR_VARIABLE _zarik_git_error OUTPUT_STRIP_TRAILING_WHITESPACE)
      # The commit too, for zarik-host --version (BUILD_COMMIT beside
      # SOURCE_DATE_EPOCH, below); nothing of the module depends on it.
      execute_process(COMMAND ${GIT_EXECUTABLE} rev-parse HEAD
                      WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
                      OUTPUT_VARIABLE _zarik_git_commit OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
      if(_zarik_git_commit MATCHES "^[0-9a-f]+$")
        set(ZARIK_BUILD_COMMIT ${_zarik_git_commit})
      endif()
      if(_zarik_git_result EQUAL 0 AND _zarik_git_date MATCHES "^[0-9]+$")
        set(ZARIK_SOURCE_DATE_EPOCH ${_zarik_git_date})
        message(STATUS "The module's build date: the last commit's, SOURCE_DATE_EPOCH ${ZARIK_SOURCE_DATE_EPOCH}")
        # The date follows the commit: configure again when HEAD moves.
        set(_zarik_git_refs HEAD packed-refs)
        execute_process(COMMAND ${GIT_EXECUTABLE} symbolic-ref -q HEAD
                        WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
                        OUTPUT_VARIABLE _zarik_branch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
        if(_zarik_branch)
          list(APPEND _zarik_git_refs ${_zarik_branch})
        endif()
        foreach(_zarik_ref IN LISTS _zarik_git_refs)
          execute_process(COMMAND ${GIT_EXECUTABLE} rev-parse --git-path ${_zarik_ref}
                          WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
                          OUTPUT_VARIABLE _zarik_ref_file OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
          get_filename_component(_zarik_ref_file "${_zarik_ref_file}" ABSOLUTE BASE_DIR ${CMAKE_SOURCE_DIR})
          # Only files that exist: a missing one would re-run the configure step every build.
          if(EXISTS "${_zarik_ref_file}" AND NOT IS_DIRECTORY "${_zarik_ref_file}")
            set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${_zarik_ref_file}")
          endif()
        endforeach()
      else()
        string(STRIP "${_zarik_git_error}" _zarik_no_date_why)
        if(_zarik_no_date_why STREQUAL "")
          set(_zarik_no_date_why "git log gave no date")
        endif()
      endif()
    endif()
  endif()
  if(ZARIK_SOURCE_DATE_EPOCH STREQUAL "")
    set(ZARIK_SOURCE_DATE_EPOCH ${_zarik_fixed_epoch})
    message(STATUS "The module's build date: no commit date (${_zarik_no_date_why}); the fixed "
                   "Feb 10 2003 15:41:27 UTC, SOURCE_DATE_EPOCH ${ZARIK_SOURCE_DATE_EPOCH} "
                   "(set SOURCE_DATE_EPOCH to give another)")
  endif()
endif()

# Written only when it changes, so that a configure step with the same date
# rebuilds nothing. BUILD_COMMIT holds the commit built (empty outside a git
# checkout), for zarik-host --version.
set(ZARIK_SOURCE_DATE_EPOCH_FILE ${CMAKE_BINARY_DIR}/SOURCE_DATE_EPOCH)
file(CONFIGURE OUTPUT ${ZARIK_SOURCE_DATE_EPOCH_FILE} CONTENT "${ZARIK_SOURCE_DATE_EPOCH}\n" @ONLY)
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/BUILD_COMMIT CONTENT "${ZARIK_BUILD_COMMIT}\n" @ONLY)

# Every compile of the module runs with SOURCE_DATE_EPOCH set; a launcher
# given on the command line (ccache, say) still runs, after it.
foreach(_zarik_lang C CXX)
  set(CMAKE_${_zarik_lang}_COMPILER_LAUNCHER
      ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${ZARIK_SOURCE_DATE_EPOCH} ${CMAKE_${_zarik_lang}_COMPILER_LAUNCHER})
endforeach()

# GCC uses the last map that matches a path, so the longer folder goes last:
# a build folder inside the source folder (build/windows-x86) is "build".
string(LENGTH "${CMAKE_SOURCE_DIR}" _zarik_source_length)
string(LENGTH "${CMAKE_BINARY_DIR}" _zarik_binary_length)
set(_zarik_maps "${CMAKE_SOURCE_DIR}=." "${CMAKE_BINARY_DIR}=build")
if(_zarik_binary_length LESS _zarik_source_length)
  list(REVERSE _zarik_maps)
endif()
foreach(_zarik_map IN LISTS _zarik_maps)
  # -fdebug-prefix-map for the debug information (the driver hands it on to
  # the assembler too), -fmacro-prefix-map for __FILE__.
  add_compile_options(-fdebug-prefix-map=${_zarik_map} -fmacro-prefix-map=${_zarik_map})
endforeach()

if(ZARIK_WINDOWS)
  add_link_options(LINKER:--no-insert-timestamp)
endif()
