# cmake -DTOOL=... -DWORKDIR=... -DEXPECTED=... -DACTUAL=... -DARGS="a;b;c" -P golden.cmake
# Runs the tool in WORKDIR and compares its standard output with EXPECTED.
# A differing output is written to ACTUAL (in the build folder) to diff.
# With VORPDI_UPDATE_GOLDEN=1 in the environment it rewrites EXPECTED instead.
execute_process(COMMAND ${TOOL} ${ARGS}
                WORKING_DIRECTORY ${WORKDIR}
                OUTPUT_VARIABLE actual
                ERROR_VARIABLE errors
                RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "vorpdi ${ARGS} exited with ${result}:\n${errors}")
endif()
include(${CMAKE_CURRENT_LIST_DIR}/scripts/compare-output.cmake)
vorpdi_compare_output("${ARGS}" "${actual}" ${EXPECTED} ${ACTUAL})
