# cmake [-DWINE=<wine>] -DRUN=<zone_plugin_outputs> -DLIBRARY=<zones plug-in>
#       -DOUT=<file> [-DREFERENCE=<file>] -P zone_outputs.cmake
# Runs zone_plugin_outputs with LIBRARY, writing OUT (the native build);
# with REFERENCE (the Windows builds: the DLL under Wine) the file must be
# the native one, byte for byte.
execute_process(COMMAND ${WINE} ${RUN} ${LIBRARY} ${OUT}
                RESULT_VARIABLE status ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${RUN} exited with ${status}: ${errors}")
endif()
if(NOT DEFINED REFERENCE)
  return()
endif()
if(NOT EXISTS ${REFERENCE})
  message(FATAL_ERROR "no ${REFERENCE}: run the native build's tests first (test windows_reference_zones)")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUT} ${REFERENCE} RESULT_VARIABLE differ)
if(NOT differ EQUAL 0)
  file(SIZE ${OUT} got)
  file(SIZE ${REFERENCE} expected)
  message(FATAL_ERROR "the zones DLL's outputs (${got} bytes) differ from the native plug-in's "
                      "(${expected} bytes)")
endif()
message(STATUS "the zones DLL's outputs are the native plug-in's, to the bit")
