# cmake -DTOOL=... -DWORKDIR=... -DEXIT=1 -DMESSAGE=regex -DARGS="a;b;c" [-DENV="A=1;B=2"] -P expect-failure.cmake
# Runs the tool and checks that it fails the way it should: exactly exit code
# EXIT (a crash or a sanitizer abort is not a pass) and a message on stderr
# matching MESSAGE.
if(ENV)
  set(command ${CMAKE_COMMAND} -E env ${ENV} ${TOOL} ${ARGS})
else()
  set(command ${TOOL} ${ARGS})
endif()
execute_process(COMMAND ${command}
                WORKING_DIRECTORY ${WORKDIR}
                OUTPUT_VARIABLE output
                ERROR_VARIABLE errors
                RESULT_VARIABLE result)
if(NOT result STREQUAL "${EXIT}")
  message(FATAL_ERROR "vorpdi ${ARGS}: exit ${result}, expected ${EXIT}\n${errors}")
endif()
if(NOT errors MATCHES "${MESSAGE}")
  message(FATAL_ERROR "vorpdi ${ARGS}: stderr does not match '${MESSAGE}':\n${errors}")
endif()
