# Cross build for 32-bit x86 Windows with Debian's MinGW-w64 (package
# g++-mingw-w64-i686). The posix thread model is named explicitly, whatever
# the system's default alternative is, so that std::thread is available.
#
# Programs built with this toolchain link the C and C++ runtimes statically:
# they run on a clean Windows (and under Wine) without any MinGW DLL beside
# them. The plug-in library states the same for itself in src/CMakeLists.txt.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)

set(mingw_prefix i686-w64-mingw32)
find_program(CMAKE_C_COMPILER NAMES ${mingw_prefix}-gcc-posix)
find_program(CMAKE_CXX_COMPILER NAMES ${mingw_prefix}-g++-posix)
find_program(CMAKE_RC_COMPILER NAMES ${mingw_prefix}-windres)
if(NOT CMAKE_C_COMPILER OR NOT CMAKE_CXX_COMPILER)
  message(FATAL_ERROR "${mingw_prefix}-gcc-posix and ${mingw_prefix}-g++-posix not found: "
                      "install g++-mingw-w64-i686 (scripts/install-deps.sh does)")
endif()

set(CMAKE_FIND_ROOT_PATH /usr/${mingw_prefix})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Header-only libraries of the build machine that the cross build may use.
set(CLI11_DIR ${CMAKE_CURRENT_LIST_DIR}/mingw-host-headers)
