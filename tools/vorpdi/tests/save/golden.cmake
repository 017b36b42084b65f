# cmake -DTOOL=... -DSOURCE=... -DWORKDIR=... -DEXPECTED=... -DARGS="a;b" [-DEXIT=1]
#       [-DFOLDERS="x;y"] [-DCHECK="a;b" -DCHECK_EXPECTED=...] -P save/golden.cmake
# Copies the workspace SOURCE to a fresh WORKDIR (making the FOLDERS in it),
# runs the tool there, checks its exit code (EXIT, default 0) and compares its
# standard output with EXPECTED. With CHECK, a second run of the tool in a new
# session reads what the first one wrote and is compared with CHECK_EXPECTED.
# With VORPDI_UPDATE_GOLDEN=1 in the environment the expected files are
# rewritten instead.
if(NOT DEFINED EXIT)
  set(EXIT 0)
endif()
file(REMOVE_RECURSE ${WORKDIR})
file(COPY ${SOURCE}/ DESTINATION ${WORKDIR})
foreach(folder ${FOLDERS})
  file(MAKE_DIRECTORY ${WORKDIR}/${folder})
endforeach()

include(${CMAKE_CURRENT_LIST_DIR}/../scripts/compare-output.cmake)

function(run_and_compare args expected exit)
  execute_process(COMMAND ${TOOL} ${args}
                  WORKING_DIRECTORY ${WORKDIR}
                  OUTPUT_VARIABLE actual
                  ERROR_VARIABLE errors
                  RESULT_VARIABLE result)
  if(NOT result STREQUAL "${exit}")
    message(FATAL_ERROR "vorpdi ${args}: exit ${result}, expected ${exit}:\n${errors}")
  endif()
  get_filename_component(name ${expected} NAME)
  vorpdi_compare_output("${args}" "${actual}" ${expected} ${WORKDIR}.${name}.actual)
endfunction()

run_and_compare("${ARGS}" ${EXPECTED} ${EXIT})
if(CHECK)
  run_and_compare("${CHECK}" ${CHECK_EXPECTED} 0)
endif()
file(GLOB leftovers ${WORKDIR}/*.tmp* ${WORKDIR}/.*.tmp*)
if(leftovers)
  message(FATAL_ERROR "temporary files left behind: ${leftovers}")
endif()
