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
if("$ENV{VORPDI_UPDATE_GOLDEN}" STREQUAL "1")
  file(WRITE ${EXPECTED} "${actual}")
  return()
endif()
file(READ ${EXPECTED} expected)
if(NOT actual STREQUAL expected)
  file(WRITE ${ACTUAL} "${actual}")
  message(FATAL_ERROR "vorpdi ${ARGS}: output differs from ${EXPECTED}\n"
                      "(written to ${ACTUAL}; diff them)")
endif()
