# cmake [-DWINE=<wine>] -DRUN=<tdxhost> -DLIBRARY=... -DPRICES=...
#       (-DOUT=<file> | -DREFERENCE=<file>) -P tdxhost_output.cmake
# Runs the host emulator tdxhost on PRICES with LIBRARY and writes what it
# prints to OUT (the native build), or compares it with REFERENCE, line for
# line (the Windows builds: tdxhost.exe with the DLL of its own width).
execute_process(COMMAND ${WINE} ${RUN} ${LIBRARY} ${PRICES}
                RESULT_VARIABLE status OUTPUT_VARIABLE printed ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${RUN} exited with ${status}: ${errors}")
endif()
string(REPLACE "\r\n" "\n" printed "${printed}")
if(DEFINED OUT)
  file(WRITE ${OUT} "${printed}")
  return()
endif()
if(NOT EXISTS ${REFERENCE})
  message(FATAL_ERROR "no ${REFERENCE}: run the native build's tests first (test windows_reference_tdxhost)")
endif()
file(READ ${REFERENCE} expected)
if(NOT printed STREQUAL expected)
  message(FATAL_ERROR "tdxhost printed\n${printed}where the native one printed\n${expected}")
endif()
message(STATUS "as the native tdxhost:\n${printed}")
