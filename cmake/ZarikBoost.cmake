# Boost's header-only libraries (Boost.Beast, Boost.Asio; Debian's
# libboost-dev) as the INTERFACE target boost_headers, for both targets.
# They are reached through a folder of their own that holds only boost/, so
# that a cross build never sees the rest of /usr/include; the Windows build
# looks there after its own system headers (-idirafter), which must win.
# On Windows, Asio needs Winsock (ws2_32, mswsock) and Windows 7's API.
if(TARGET boost_headers)
  return()
endif()
if(NOT EXISTS /usr/include/boost/beast.hpp)
  message(FATAL_ERROR "/usr/include/boost/beast.hpp is missing: run 'make test' or scripts/install-deps.sh (libboost-dev)")
endif()
set(ZARIK_BOOST_INCLUDE ${CMAKE_BINARY_DIR}/third_party/boost-include)
file(MAKE_DIRECTORY ${ZARIK_BOOST_INCLUDE})
file(CREATE_LINK /usr/include/boost ${ZARIK_BOOST_INCLUDE}/boost SYMBOLIC)
add_library(boost_headers INTERFACE)
# Header-only: no Boost library is linked, none is looked for.
target_compile_definitions(boost_headers INTERFACE BOOST_ALL_NO_LIB BOOST_ASIO_NO_DEPRECATED)
if(ZARIK_WINDOWS)
  target_compile_options(boost_headers INTERFACE -idirafter ${ZARIK_BOOST_INCLUDE})
  target_link_libraries(boost_headers INTERFACE ws2_32 mswsock)
else()
  target_include_directories(boost_headers SYSTEM INTERFACE ${ZARIK_BOOST_INCLUDE})
  target_link_libraries(boost_headers INTERFACE pthread)
endif()
