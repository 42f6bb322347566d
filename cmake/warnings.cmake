# The warning flags of every C and C++ target of the project, the tests and
# tools included. With STROKESEG_WERROR (on in every preset) any warning
# fails the build.
option(STROKESEG_WERROR "Turn compiler warnings into errors" OFF)
if(MSVC)
  add_compile_options("$<$<COMPILE_LANGUAGE:C,CXX>:/W4>")
  if(STROKESEG_WERROR)
    add_compile_options("$<$<COMPILE_LANGUAGE:C,CXX>:/WX>")
  endif()
else()
  add_compile_options(
    "$<$<COMPILE_LANGUAGE:C,CXX>:-Wall;-Wextra;-Wpedantic;-Wshadow;-Wconversion>")
  if(STROKESEG_WERROR)
    add_compile_options("$<$<COMPILE_LANGUAGE:C,CXX>:-Werror>")
  endif()
endif()
