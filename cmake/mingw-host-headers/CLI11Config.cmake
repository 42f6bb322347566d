# CLI11 for the MinGW cross build: the build machine's header-only CLI11
# (Debian's libcli11-dev), seen through a folder of the build tree that holds
# its CLI/ headers alone. The package's own file would add all of
# /usr/include, whose C library headers must not mix with MinGW's.
set(cli11_host_headers /usr/include/CLI)
if(NOT EXISTS ${cli11_host_headers}/CLI.hpp)
  set(CLI11_FOUND FALSE)
  set(CLI11_NOT_FOUND_MESSAGE "${cli11_host_headers}/CLI.hpp missing: install libcli11-dev")
  return()
endif()
set(cli11_view ${CMAKE_BINARY_DIR}/mingw-host-headers)
file(MAKE_DIRECTORY ${cli11_view})
file(CREATE_LINK ${cli11_host_headers} ${cli11_view}/CLI SYMBOLIC)
if(NOT TARGET CLI11::CLI11)
  add_library(CLI11::CLI11 INTERFACE IMPORTED)
  set_target_properties(CLI11::CLI11 PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${cli11_view})
endif()
