# cmake -DTOOL=... -DFIXTURE=dir -DWORKDIR=dir -DEXPECTED=file -DEXIT=n -DARGS="a;b;c"
#       [-DMESSAGE=regex] -P scripts/replace-run.cmake
# Copies the fixture workspace to WORKDIR (afresh), runs the tool there, and
# compares with EXPECTED its standard output followed by the state of the
# workspace afterwards: every file with its permissions, and the content of
# each document file. The exit code must be EXIT exactly, and the standard
# error match MESSAGE when given.
file(REMOVE_RECURSE ${WORKDIR})
file(COPY ${FIXTURE}/ DESTINATION ${WORKDIR})
execute_process(COMMAND ${TOOL} ${ARGS}
                WORKING_DIRECTORY ${WORKDIR}
                OUTPUT_VARIABLE actual
                ERROR_VARIABLE errors
                RESULT_VARIABLE result)
if(NOT result STREQUAL "${EXIT}")
  message(FATAL_ERROR "vorpdi ${ARGS}: exit ${result}, expected ${EXIT}\n${errors}")
endif()
if(DEFINED MESSAGE AND NOT errors MATCHES "${MESSAGE}")
  message(FATAL_ERROR "vorpdi ${ARGS}: stderr does not match '${MESSAGE}':\n${errors}")
endif()
string(APPEND actual "---- workspace afterwards\n")
file(GLOB_RECURSE files RELATIVE ${WORKDIR} ${WORKDIR}/*)
list(SORT files)
foreach(name ${files})
  file(READ ${WORKDIR}/${name} content)
  # The write bit is what the access rights change.
  execute_process(COMMAND test -w ${WORKDIR}/${name} RESULT_VARIABLE writable)
  if(writable EQUAL 0)
    string(APPEND actual "== ${name}\n")
  else()
    string(APPEND actual "== ${name} (read-only)\n")
  endif()
  if(name MATCHES "\\.vor[a-z]+$")
    string(APPEND actual "${content}")
  endif()
endforeach()
include(${CMAKE_CURRENT_LIST_DIR}/compare-output.cmake)
vorpdi_compare_output("${ARGS}" "${actual}" ${EXPECTED} ${WORKDIR}.actual)
