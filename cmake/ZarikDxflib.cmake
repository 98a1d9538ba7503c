# dxflib, the library that reads the drawings a plan may be (platform/host/scenario/dxf/).
# Linux: Debian's libdxflib-dev:i386 (scripts/install-deps.sh). Windows:
# Debian has no MinGW build, so the same release is built here from Debian's
# own source archive, fetched from Debian's pool and checked against its
# SHA-256 before use (ZARIK_DXFLIB_ARCHIVE may name a copy of that archive).
if(ZARIK_WINDOWS)
  set(ZARIK_DXFLIB_ARCHIVE "http://deb.debian.org/debian/pool/main/d/dxflib/dxflib_3.26.4.orig.tar.gz"
      CACHE STRING "dxflib's source archive (Debian's dxflib_3.26.4.orig.tar.gz): its address or a file")
  include(FetchContent)
  FetchContent_Declare(dxflib_source
    URL ${ZARIK_DXFLIB_ARCHIVE}
    URL_HASH SHA256=e7208c9b67f5bc6727a0e3adf2162d8e67d80e0244dcda167fb7535556d944a1
    DOWNLOAD_EXTRACT_TIMESTAMP TRUE)
  FetchContent_GetProperties(dxflib_source)
  if(NOT dxflib_source_POPULATED)
    FetchContent_Populate(dxflib_source)
  endif()
  add_library(dxflib STATIC ${dxflib_source_SOURCE_DIR}/src/dl_dxf.cpp
                            ${dxflib_source_SOURCE_DIR}/src/dl_writer_ascii.cpp)
  target_include_directories(dxflib SYSTEM PUBLIC ${dxflib_source_SOURCE_DIR}/src)
  # The library's own warnings are not ours to fix; nor is its code ours to
  # debug, and the Windows host's debug information is held in memory whole
  # under Wine, which the hostile-input tests bound.
  target_compile_options(dxflib PRIVATE -w -g0)
else()
  find_library(ZARIK_DXFLIB dxflib)
  find_path(ZARIK_DXFLIB_INCLUDE dl_dxf.h PATH_SUFFIXES dxflib)
  if(NOT ZARIK_DXFLIB OR NOT ZARIK_DXFLIB_INCLUDE)
    message(FATAL_ERROR "dxflib (i386) not found: scripts/install-deps.sh installs libdxflib-dev:i386")
  endif()
  add_library(dxflib INTERFACE)
  target_link_libraries(dxflib INTERFACE ${ZARIK_DXFLIB})
  target_include_directories(dxflib SYSTEM INTERFACE ${ZARIK_DXFLIB_INCLUDE})
endif()
