# cmake -DTOOL=... -DWORKDIR=... -DEXIT=1 -DMESSAGE=regex -DARGS="a;b;c" [-DENV="A=1;B=2"]
#       [-DSTDOUT=regex] [-DJSON_KEY=key -DJSON_VALUE=value] -P expect-failure.cmake
# Runs the tool and checks that it ends the way it should: exactly exit code
# EXIT (a crash or a sanitizer abort is not a pass) and a message on stderr
# matching MESSAGE; optionally stdout matching STDOUT, and stdout being one
# JSON document whose member JSON_KEY is JSON_VALUE.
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
if(DEFINED STDOUT AND NOT output MATCHES "${STDOUT}")
  message(FATAL_ERROR "vorpdi ${ARGS}: stdout does not match '${STDOUT}':\n${output}")
endif()
if(JSON_KEY)
  string(JSON value ERROR_VARIABLE json_error GET "${output}" ${JSON_KEY})
  if(json_error OR NOT value STREQUAL "${JSON_VALUE}")
    message(FATAL_ERROR "vorpdi ${ARGS}: stdout is not JSON with ${JSON_KEY} = ${JSON_VALUE} "
                        "(${json_error}${value}):\n${output}")
  endif()
endif()
