# cmake -DX86_BUILD=<win32 build> -DX64_BUILD=<win64 build> -DOUT=<folder>
#       -P release_zip.cmake
# Writes OUT/strokeseg-<version>-windows.zip: INSTALL.txt, LICENSE and
# THIRD-PARTY-NOTICES.txt, and the folders x86/ and x64/, each with the
# plug-ins and the tool of one build, as each build lists them in
# packaging/windows/release-files.cmake. Refuses, and writes nothing, when a
# file is not of its folder's machine, a build lacks a file or the two builds
# are of different versions.
include(${CMAKE_CURRENT_LIST_DIR}/pe_machine.cmake)

set(build_x86 ${X86_BUILD})
set(build_x64 ${X64_BUILD})
set(preset_x86 win32)
set(preset_x64 win64)
foreach(width x86 x64)
  set(manifest ${build_${width}}/packaging/windows/release-files.cmake)
  if(NOT EXISTS ${manifest})
    message(FATAL_ERROR "${build_${width}} is no configured Windows build (no ${manifest}): "
                        "run cmake --preset ${preset_${width}}")
  endif()
  include(${manifest})
  set(version_${width} ${release_version})
  set(binaries_${width} ${release_binaries})
  foreach(file IN LISTS release_binaries release_texts)
    if(NOT EXISTS ${file})
      message(FATAL_ERROR "${file} is not built: run cmake --build --preset ${preset_${width}}")
    endif()
  endforeach()
  foreach(file IN LISTS release_binaries)
    strokeseg_pe_machine_problem(${file} ${width} problem)
    if(problem)
      message(FATAL_ERROR "${problem}")
    endif()
  endforeach()
endforeach()
if(NOT version_x86 STREQUAL version_x64)
  message(FATAL_ERROR "the x86 build is of version ${version_x86}, the x64 build of "
                      "${version_x64}: build both from the same sources")
endif()

set(name strokeseg-${version_x64}-windows)
set(stage ${OUT}/${name})
file(REMOVE_RECURSE ${stage} ${OUT}/${name}.zip)
file(COPY ${release_texts} DESTINATION ${stage})
foreach(width x86 x64)
  file(COPY ${binaries_${width}} DESTINATION ${stage}/${width})
endforeach()
execute_process(COMMAND ${CMAKE_COMMAND} -E tar cf ${name}.zip --format=zip ${name}
                WORKING_DIRECTORY ${OUT} RESULT_VARIABLE packed)
file(REMOVE_RECURSE ${stage})
if(NOT packed EQUAL 0)
  file(REMOVE ${OUT}/${name}.zip)
  message(FATAL_ERROR "could not write ${OUT}/${name}.zip")
endif()
message(STATUS "wrote ${OUT}/${name}.zip")
