# The version of the build machine's CLI11, for find_package(CLI11 <version>).
include(/usr/share/cmake/CLI11/CLI11ConfigVersion.cmake OPTIONAL)
