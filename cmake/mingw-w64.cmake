# What the MinGW-w64 cross builds share; cmake/i686-w64-mingw32.cmake (32-bit
# x86) and cmake/x86_64-w64-mingw32.cmake (x86-64) set mingw_prefix, the
# processor and the Debian package, then include this file. The posix thread
# model is named explicitly, whatever the system's default alternative is, so
# that std::thread is available.
#
# Programs built with these toolchains link the C and C++ runtimes
# statically: they run on a clean Windows (and under Wine) without any MinGW
# DLL beside them. The plug-in library states the same for itself in
# src/CMakeLists.txt.
set(CMAKE_SYSTEM_NAME Windows)

find_program(CMAKE_C_COMPILER NAMES ${mingw_prefix}-gcc-posix)
find_program(CMAKE_CXX_COMPILER NAMES ${mingw_prefix}-g++-posix)
find_program(CMAKE_RC_COMPILER NAMES ${mingw_prefix}-windres)
if(NOT CMAKE_C_COMPILER OR NOT CMAKE_CXX_COMPILER)
  message(FATAL_ERROR "${mingw_prefix}-gcc-posix and ${mingw_prefix}-g++-posix not found: "
                      "install ${mingw_package} (scripts/install-deps.sh does)")
endif()

set(CMAKE_FIND_ROOT_PATH /usr/${mingw_prefix})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
