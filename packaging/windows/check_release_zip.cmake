# cmake -DRELEASE=release_zip.cmake -DX86_BUILD=... -DX64_BUILD=... -DOUT=...
#       (-DBINARIES=<name>,<name>... | -DREFUSAL=<regex>) -P check_release_zip.cmake
# Runs the release into the empty folder OUT. With BINARIES: the zip holds
# exactly INSTALL.txt, LICENSE, THIRD-PARTY-NOTICES.txt and x86/ and x64/
# with BINARIES each, and every one of those is the file that its build made.
# With REFUSAL: the release fails saying so, and OUT stays empty.
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT})
execute_process(COMMAND ${CMAKE_COMMAND} -DX86_BUILD=${X86_BUILD} -DX64_BUILD=${X64_BUILD}
                        -DOUT=${OUT} -P ${RELEASE}
                RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
# CMake wraps its messages: one line, to compare.
string(REGEX REPLACE "[ \t\r\n]+" " " said "${output}")
file(GLOB_RECURSE left RELATIVE ${OUT} ${OUT}/*)

if(DEFINED REFUSAL)
  if(status EQUAL 0)
    message(FATAL_ERROR "the release was made where it had to be refused: ${said}")
  endif()
  if(NOT said MATCHES "${REFUSAL}")
    message(FATAL_ERROR "the release failed, but not for the reason expected: ${said}")
  endif()
  if(left)
    message(FATAL_ERROR "the refused release left ${left} behind")
  endif()
  message(STATUS "refused as expected: ${said}")
  return()
endif()

if(NOT status EQUAL 0)
  message(FATAL_ERROR "the release failed: ${said}")
endif()
include(${X64_BUILD}/packaging/windows/release-files.cmake)
set(name strokeseg-${release_version}-windows)
if(NOT left STREQUAL "${name}.zip")
  message(FATAL_ERROR "the release wrote '${left}', expected ${name}.zip alone")
endif()

set(unpacked ${OUT}/unpacked)
file(ARCHIVE_EXTRACT INPUT ${OUT}/${name}.zip DESTINATION ${unpacked})
file(GLOB_RECURSE contents RELATIVE ${unpacked} ${unpacked}/*)
list(SORT contents)
set(expected ${name}/INSTALL.txt ${name}/LICENSE ${name}/THIRD-PARTY-NOTICES.txt)
string(REPLACE "," ";" binaries "${BINARIES}")
foreach(width x86 x64)
  foreach(binary IN LISTS binaries)
    list(APPEND expected ${name}/${width}/${binary})
  endforeach()
endforeach()
list(SORT expected)
if(NOT contents STREQUAL expected)
  message(FATAL_ERROR "${name}.zip holds '${contents}', expected '${expected}'")
endif()

# Notepad on a Chinese Windows before Windows 10 reads a text without the
# UTF-8 byte order mark in the system's code page, and the notes' Chinese
# comes out garbled.
file(READ ${unpacked}/${name}/INSTALL.txt start LIMIT 3 HEX)
if(NOT start STREQUAL "efbbbf")
  message(FATAL_ERROR "INSTALL.txt in ${name}.zip does not start with the UTF-8 byte order mark")
endif()

set(build_x86 ${X86_BUILD})
set(build_x64 ${X64_BUILD})
foreach(width x86 x64)
  include(${build_${width}}/packaging/windows/release-files.cmake)
  foreach(built IN LISTS release_binaries)
    get_filename_component(binary ${built} NAME)
    file(SHA256 ${unpacked}/${name}/${width}/${binary} packed_hash)
    file(SHA256 ${built} built_hash)
    if(NOT packed_hash STREQUAL built_hash)
      message(FATAL_ERROR "${width}/${binary} in ${name}.zip is not ${built}")
    endif()
  endforeach()
endforeach()
message(STATUS "${name}.zip: ${contents}")
