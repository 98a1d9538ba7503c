# Instrumented builds of the linux-x86 target.
#
#   -DZARIK_SANITIZE=ON  every binary built with AddressSanitizer and
#                        UndefinedBehaviorSanitizer (g++ -m32; the 32-bit
#                        runtimes come with g++-multilib as lib32asan8 and
#                        lib32ubsan1). Every test runs as in the plain build;
#                        any report ends the process that made it.
#   -DZARIK_FUZZ=ON      the fuzz targets in fuzz/: configure with the
#                        cmake/linux-x86-clang.cmake toolchain (clang -m32,
#                        libFuzzer from libclang-rt-14-dev). Everything is
#                        built with coverage for the fuzzer, ASan and UBSan.
#
# Both are made for the libraries being shared objects and the module a
# dlopen'ed one: the sanitizer runtime is a shared library that the host
# program (or the test or fuzz program) loads first, and every shared object
# names it, so -Wl,--no-undefined still holds for the module and DG.

option(ZARIK_SANITIZE "Build everything with -fsanitize=address,undefined (linux-x86)" OFF)
option(ZARIK_FUZZ "Build the fuzz targets of fuzz/ (linux-x86, clang with libFuzzer)" OFF)

if(NOT ZARIK_SANITIZE AND NOT ZARIK_FUZZ)
  return()
endif()
if(ZARIK_WINDOWS)
  message(FATAL_ERROR "ZARIK_SANITIZE and ZARIK_FUZZ are for the linux-x86 target")
endif()

set(_zarik_sanitizers -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)

if(ZARIK_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "ZARIK_FUZZ needs clang: configure with -DCMAKE_TOOLCHAIN_FILE=cmake/linux-x86-clang.cmake")
  endif()
  # Coverage for libFuzzer in every object. The ASan runtime is clang's
  # shared one, found through the run path; libFuzzer itself (its main and
  # its engine) is linked into the fuzz programs only, as a plain archive
  # (ZARIK_FUZZER_RUNTIME, see fuzz/CMakeLists.txt), so that the ASan runtime
  # stays the first library a fuzz program loads.
  add_compile_options(${_zarik_sanitizers} -fsanitize=fuzzer-no-link)
  foreach(runtime asan fuzzer)
    if(runtime STREQUAL "asan")
      set(file libclang_rt.asan-i386.so)
    else()
      set(file libclang_rt.fuzzer-i386.a)
    endif()
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -m32 --print-file-name=${file}
                    OUTPUT_VARIABLE _zarik_${runtime}_runtime OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT IS_ABSOLUTE "${_zarik_${runtime}_runtime}" OR NOT EXISTS "${_zarik_${runtime}_runtime}")
      message(FATAL_ERROR "clang's 32-bit ${file} is missing: install libclang-rt-14-dev "
                          "(scripts/install-deps.sh clang-14 libclang-rt-14-dev)")
    endif()
  endforeach()
  get_filename_component(_zarik_asan_dir "${_zarik_asan_runtime}" DIRECTORY)
  add_link_options(-fsanitize=address,undefined -shared-libasan "LINKER:-rpath,${_zarik_asan_dir}")
  set(ZARIK_FUZZER_RUNTIME "${_zarik_fuzzer_runtime}")
else()
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    message(FATAL_ERROR "ZARIK_SANITIZE is made for g++ (cmake/linux-x86.cmake)")
  endif()
  add_compile_options(${_zarik_sanitizers})
  # g++ links the shared runtimes into programs and shared objects alike.
  add_link_options(-fsanitize=address,undefined)
endif()
