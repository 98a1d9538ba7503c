# Native 32-bit x86 Linux build with clang instead of g++ (the fuzz build,
# -DZARIK_FUZZ=ON): the same target as cmake/linux-x86.cmake.
include(${CMAKE_CURRENT_LIST_DIR}/linux-x86.cmake)
set(CMAKE_C_COMPILER clang-14)
set(CMAKE_CXX_COMPILER clang++-14)
