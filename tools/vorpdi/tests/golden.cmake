# cmake -DTOOL=... -DWORKDIR=... -DEXPECTED=... -DACTUAL=... -DARGS="a;b;c" -P golden.cmake
# Runs the tool in WORKDIR and compares its standard output with EXPECTED, byte
# for byte (line ends included: execute_process would drop the CR of CRLF).
# Real paths below WORKDIR are written <workdir>/... (JSON outputs give them
# beside the paths as the user gave them). The output is written to ACTUAL
# (in the build folder) to diff.
# With VORPDI_UPDATE_GOLDEN=1 in the environment it rewrites EXPECTED instead.
get_filename_component(folder ${ACTUAL} DIRECTORY)
file(MAKE_DIRECTORY ${folder})
execute_process(COMMAND ${TOOL} ${ARGS}
                WORKING_DIRECTORY ${WORKDIR}
                OUTPUT_FILE ${ACTUAL}
                ERROR_VARIABLE errors
                RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "vorpdi ${ARGS} exited with ${result}:\n${errors}")
endif()
file(REAL_PATH ${WORKDIR} real_workdir)
file(READ ${ACTUAL} written)
string(FIND "${written}" "${real_workdir}/" at)
if(NOT at EQUAL -1)
  string(REPLACE "${real_workdir}/" "<workdir>/" written "${written}")
  file(WRITE ${ACTUAL} "${written}")
endif()
if("$ENV{VORPDI_UPDATE_GOLDEN}" STREQUAL "1")
  file(COPY_FILE ${ACTUAL} ${EXPECTED})
  return()
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${ACTUAL} ${EXPECTED}
                RESULT_VARIABLE differs)
if(NOT differs EQUAL 0)
  message(FATAL_ERROR "vorpdi ${ARGS}: output differs from ${EXPECTED}\n"
                      "(written to ${ACTUAL}; diff them)")
endif()
