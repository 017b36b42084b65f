# cmake -DGEN=vorpdi-gen -DTOOL=vorpdi -DOUT=folder -P generated-workspace.cmake
# Generates a small workspace into a fresh folder and walks it with vorpdi.
file(REMOVE_RECURSE ${OUT})
execute_process(COMMAND ${GEN} --out ${OUT} --instances 300 OUTPUT_VARIABLE output
                ERROR_VARIABLE errors RESULT_VARIABLE result)
if(NOT result EQUAL 0 OR NOT output MATCHES "root.vorproduct with 300 product instances")
  message(FATAL_ERROR "vorpdi-gen exited with ${result}:\n${output}${errors}")
endif()
execute_process(COMMAND ${TOOL} tree --shared --format json ${OUT}/root.vorproduct
                OUTPUT_VARIABLE tree ERROR_VARIABLE errors RESULT_VARIABLE result)
string(JSON children ERROR_VARIABLE json_error LENGTH "${tree}" roots 0 children)
if(NOT result EQUAL 0 OR json_error OR NOT children EQUAL 4)
  message(FATAL_ERROR "vorpdi tree on the generated workspace: exit ${result}, "
                      "${children} children (${json_error}):\n${errors}")
endif()
# The hint printed last works as printed.
if(NOT output MATCHES "\ntry: vorpdi ([^\n]*)\n$")
  message(FATAL_ERROR "vorpdi-gen printed no hint to try:\n${output}")
endif()
separate_arguments(hint UNIX_COMMAND "${CMAKE_MATCH_1}")
execute_process(COMMAND ${TOOL} ${hint} OUTPUT_QUIET ERROR_VARIABLE errors RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the hint 'vorpdi ${CMAKE_MATCH_1}' fails (exit ${result}):\n${errors}")
endif()
execute_process(COMMAND ${GEN} --version OUTPUT_VARIABLE version RESULT_VARIABLE result)
if(NOT result EQUAL 0 OR NOT version MATCHES "^vorpdi-gen [0-9]+\\.[0-9]+\\.[0-9]+\n$")
  message(FATAL_ERROR "vorpdi-gen --version: exit ${result}: ${version}")
endif()
# A folder that is not empty is refused.
execute_process(COMMAND ${GEN} --out ${OUT} --instances 100 ERROR_VARIABLE errors
                RESULT_VARIABLE result)
if(NOT result EQUAL 1 OR NOT errors MATCHES "is not empty")
  message(FATAL_ERROR "vorpdi-gen into a full folder: exit ${result}:\n${errors}")
endif()
# A count that is not a multiple of 100 is a usage error.
execute_process(COMMAND ${GEN} --out ${OUT}-bad --instances 150 ERROR_VARIABLE errors
                RESULT_VARIABLE result)
if(NOT result EQUAL 2 OR NOT errors MATCHES "^vorpdi-gen: --instances: expected a multiple of 100")
  message(FATAL_ERROR "vorpdi-gen --instances 150: exit ${result}:\n${errors}")
endif()
