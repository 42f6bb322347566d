# The warning flags of the project's C and C++ targets, the tests and tools
# included: strokeseg_warnings(target) after each add_library and
# add_executable. With STROKESEG_WERROR (on in every preset) any warning
# fails the build. The flags are the target's own, so that a project that
# includes this one keeps its flags and its warnings.
option(STROKESEG_WERROR "Turn compiler warnings into errors" OFF)

function(strokeseg_warnings target)
  if(MSVC)
    set(flags /W4)
    if(STROKESEG_WERROR)
      list(APPEND flags /WX)
    endif()
  else()
    set(flags -Wall -Wextra -Wpedantic -Wshadow -Wconversion)
    if(STROKESEG_WERROR)
      list(APPEND flags -Werror)
    endif()
  endif()
  target_compile_options(${target} PRIVATE "$<$<COMPILE_LANGUAGE:C,CXX>:${flags}>")
  set_property(TARGET ${target} PROPERTY STROKESEG_WARNINGS ON)
endfunction()

# Stops the configuration where a target that the project compiles, in
# DIRECTORY or below, was not given strokeseg_warnings: it would build
# without any.
function(strokeseg_require_warnings directory)
  get_property(targets DIRECTORY ${directory} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
      get_target_property(warned ${target} STROKESEG_WARNINGS)
      if(NOT warned)
        message(FATAL_ERROR "${target} (${directory}) is built without the project's warnings: "
                            "add strokeseg_warnings(${target}) after it")
      endif()
    endif()
  endforeach()
  get_property(subdirectories DIRECTORY ${directory} PROPERTY SUBDIRECTORIES)
  foreach(subdirectory IN LISTS subdirectories)
    strokeseg_require_warnings(${subdirectory})
  endforeach()
endfunction()
