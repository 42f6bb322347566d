# Runs strokeseg.exe under Wine on the .day file that the native build wrote
# and compares its result and its HTML chart (which carries the embedded
# chart library) with the native strokeseg's, byte for byte; then the same
# file in a tree of Chinese folder names, analysed and scanned.
#   cmake -DWINE=... -DEXE=strokeseg.exe -DREFERENCE=folder -DOUT=folder -P wine_day_check.cmake
file(MAKE_DIRECTORY ${OUT})
file(REMOVE ${OUT}/swing.csv ${OUT}/swing.html)
if(NOT EXISTS ${REFERENCE}/swing.day OR NOT EXISTS ${REFERENCE}/swing.csv
   OR NOT EXISTS ${REFERENCE}/swing.html)
  message(FATAL_ERROR "no reference in ${REFERENCE}: run the native build's tests first "
                      "(test cli_windows_reference)")
endif()
execute_process(COMMAND ${WINE} ${EXE} analyze ${REFERENCE}/swing.day -o ${OUT}/swing.csv
                        --chart ${OUT}/swing.html
                RESULT_VARIABLE status ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "strokeseg.exe exited with ${status}: ${errors}")
endif()
file(STRINGS ${REFERENCE}/swing.csv expected)
file(STRINGS ${OUT}/swing.csv actual)
list(LENGTH expected expectedLines)
list(LENGTH actual actualLines)
if(NOT expectedLines EQUAL actualLines)
  message(FATAL_ERROR "strokeseg.exe wrote ${actualLines} lines, the native tool ${expectedLines}")
endif()
math(EXPR last "${expectedLines} - 1")
foreach(i RANGE ${last})
  list(GET expected ${i} e)
  list(GET actual ${i} a)
  if(NOT e STREQUAL a)
    math(EXPR line "${i} + 1")
    message(FATAL_ERROR "line ${line} differs:\n  strokeseg.exe: ${a}\n  native:        ${e}")
  endif()
endforeach()
file(READ ${REFERENCE}/swing.csv expectedBytes HEX)
file(READ ${OUT}/swing.csv actualBytes HEX)
if(NOT expectedBytes STREQUAL actualBytes)
  message(FATAL_ERROR "same lines but other bytes (line endings?)")
endif()

file(SHA256 ${REFERENCE}/swing.html expectedPage)
file(SHA256 ${OUT}/swing.html actualPage)
if(NOT expectedPage STREQUAL actualPage)
  message(FATAL_ERROR "strokeseg.exe wrote another chart page than the native tool")
endif()

# NUL takes a result as /dev/null does: only the chart is kept.
file(REMOVE ${OUT}/alone.svg)
execute_process(COMMAND ${WINE} ${EXE} analyze ${REFERENCE}/swing.day -o NUL --chart ${OUT}/alone.svg
                RESULT_VARIABLE status ERROR_VARIABLE errors)
if(NOT status EQUAL 0 OR NOT EXISTS ${OUT}/alone.svg)
  message(FATAL_ERROR "strokeseg.exe -o NUL exited with ${status}: ${errors}")
endif()
execute_process(COMMAND ${WINE} ${EXE} history ${REFERENCE}/swing.day -o nul
                RESULT_VARIABLE status ERROR_VARIABLE errors WORKING_DIRECTORY ${OUT})
if(NOT status EQUAL 0 OR EXISTS ${OUT}/nul)
  message(FATAL_ERROR "strokeseg.exe history -o nul exited with ${status}: ${errors}")
endif()

# The terminal's folders often have Chinese names (行情 = market data): the
# tool takes its arguments and opens its files by their wide names.
set(tree "${OUT}/行情")
file(REMOVE_RECURSE ${tree})
file(MAKE_DIRECTORY "${tree}/vipdoc/sh/lday")
file(COPY_FILE ${REFERENCE}/swing.day "${tree}/vipdoc/sh/lday/sh600000.day")
execute_process(COMMAND ${WINE} ${EXE} analyze "${tree}/vipdoc/sh/lday/sh600000.day"
                        -o "${OUT}/结果.csv"
                RESULT_VARIABLE status ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "strokeseg.exe analyze in a Chinese folder exited with ${status}: ${errors}")
endif()
file(READ "${OUT}/结果.csv" chineseBytes HEX)
if(NOT expectedBytes STREQUAL chineseBytes)
  message(FATAL_ERROR "strokeseg.exe gives another result in a Chinese folder")
endif()
execute_process(COMMAND ${WINE} ${EXE} scan "${tree}" -o "${OUT}/汇总.csv"
                RESULT_VARIABLE status ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "strokeseg.exe scan of a Chinese folder exited with ${status}: ${errors}")
endif()
file(STRINGS "${OUT}/汇总.csv" summary ENCODING UTF-8)
list(LENGTH summary summaryLines)
list(GET summary 1 row)
if(NOT summaryLines EQUAL 2 OR NOT row MATCHES "行情[/\\\\]vipdoc.*sh600000\\.day,300,")
  message(FATAL_ERROR "scan of the Chinese folder summed up:\n${summary}")
endif()
message("strokeseg.exe gives the native result for ${expectedLines} lines and the same chart "
        "page, in Chinese folders too")
