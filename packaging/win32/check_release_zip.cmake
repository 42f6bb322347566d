# cmake -DCPACK=... -DCONFIG=CPackConfig.cmake -DWORK_DIR=... -DNAME=<zip name>
#       -DDLL=<built strokeseg.dll> -DEXE=<built strokeseg.exe> -P check_release_zip.cmake
# Packs the release zip into WORK_DIR and checks that it holds exactly
# NAME/INSTALL.txt, NAME/LICENSE, NAME/THIRD-PARTY-NOTICES.txt,
# NAME/strokeseg.dll and NAME/strokeseg.exe, the last two identical to the
# ones that the build produced.
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
execute_process(COMMAND ${CPACK} --config ${CONFIG} -B ${WORK_DIR}
                RESULT_VARIABLE packed OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT packed EQUAL 0)
  message(FATAL_ERROR "cpack failed:\n${output}")
endif()
set(zip ${WORK_DIR}/${NAME}.zip)
if(NOT EXISTS ${zip})
  file(GLOB made ${WORK_DIR}/*.zip)
  message(FATAL_ERROR "no ${NAME}.zip; cpack made: ${made}")
endif()

file(MAKE_DIRECTORY ${WORK_DIR}/unpacked)
file(ARCHIVE_EXTRACT INPUT ${zip} DESTINATION ${WORK_DIR}/unpacked)
file(GLOB_RECURSE contents RELATIVE ${WORK_DIR}/unpacked ${WORK_DIR}/unpacked/*)
list(SORT contents)
set(expected ${NAME}/INSTALL.txt ${NAME}/LICENSE ${NAME}/THIRD-PARTY-NOTICES.txt
             ${NAME}/strokeseg.dll ${NAME}/strokeseg.exe)
if(NOT contents STREQUAL expected)
  message(FATAL_ERROR "${NAME}.zip holds '${contents}', expected '${expected}'")
endif()
foreach(built IN ITEMS ${DLL} ${EXE})
  get_filename_component(name ${built} NAME)
  file(SHA256 ${WORK_DIR}/unpacked/${NAME}/${name} packed_hash)
  file(SHA256 ${built} built_hash)
  if(NOT packed_hash STREQUAL built_hash)
    message(FATAL_ERROR "the ${name} in ${NAME}.zip is not the one the build made (${built})")
  endif()
endforeach()
message(STATUS "${NAME}.zip: ${contents}")
