# strokeseg_pe_machine_problem(FILE MACHINE RESULT): RESULT is empty when FILE
# is a PE file (a Windows DLL or program) for MACHINE, x86 (the Machine field
# of its PE header 0x14c, i386) or x64 (0x8664, x86-64); otherwise it tells
# what FILE is instead. A terminal loads only DLLs of its own machine; one of
# the other fails to load.
function(strokeseg_pe_machine_problem file machine result)
  set(machine_x86 014c)
  set(machine_x64 8664)
  if(NOT DEFINED machine_${machine})
    message(FATAL_ERROR "strokeseg_pe_machine_problem: MACHINE is x86 or x64, not ${machine}")
  endif()
  # Offset 0: "MZ"; offset 60: the PE header's offset; there: "PE\0\0" and
  # the 16-bit Machine field, little-endian.
  file(READ ${file} dos HEX LIMIT 64)
  string(LENGTH "${dos}" length)
  if(length LESS 128 OR NOT dos MATCHES "^4d5a")
    set(${result} "${file} is no Windows DLL or program (no MZ header)" PARENT_SCOPE)
    return()
  endif()
  string(SUBSTRING "${dos}" 120 8 offset_bytes)
  string(REGEX REPLACE "^(..)(..)(..)(..)$" "\\4\\3\\2\\1" offset_hex "${offset_bytes}")
  math(EXPR pe_offset "0x${offset_hex}")
  file(READ ${file} pe HEX OFFSET ${pe_offset} LIMIT 6)
  if(NOT pe MATCHES "^50450000(..)(..)$")
    set(${result} "${file} is no Windows DLL or program (no PE header at ${pe_offset})" PARENT_SCOPE)
    return()
  endif()
  set(found "${CMAKE_MATCH_2}${CMAKE_MATCH_1}")
  if(NOT found STREQUAL "${machine_${machine}}")
    set(name_014c "x86 (i386)")
    set(name_8664 "x64 (x86-64)")
    set(found_name "${name_${found}}")
    if(NOT found_name)
      set(found_name "an unknown machine")
    endif()
    set(${result} "${file} is built for ${found_name}, PE machine 0x${found}, where the \
${machine} folder takes 0x${machine_${machine}} alone: a terminal of the other width cannot load it"
        PARENT_SCOPE)
    return()
  endif()
  set(${result} "" PARENT_SCOPE)
endfunction()

# cmake -DFILE=... -DMACHINE=x86|x64 -P pe_machine.cmake checks one file and
# fails, saying why on one line, unless it is of MACHINE.
if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  strokeseg_pe_machine_problem(${FILE} ${MACHINE} problem)
  if(problem)
    message(NOTICE "${problem}")
    message(FATAL_ERROR "refused")
  endif()
  message(STATUS "${FILE}: a ${MACHINE} file")
endif()
