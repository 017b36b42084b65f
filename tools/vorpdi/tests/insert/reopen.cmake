# cmake -DTOOL=... -DSOURCE=... -DWORKDIR=... -P insert/reopen.cmake
# Copies the example, inserts with --save, and opens the saved product in a
# new vorpdi session: the new instances must be in its tree.
file(REMOVE_RECURSE ${WORKDIR})
file(COPY ${SOURCE}/ DESTINATION ${WORKDIR})
execute_process(COMMAND ${TOOL} insert --save --into crankshaft.vorproduct washer.vorpart
                        envelope.cgr
                WORKING_DIRECTORY ${WORKDIR} RESULT_VARIABLE result OUTPUT_VARIABLE output
                ERROR_VARIABLE errors)
if(NOT result EQUAL 0 OR NOT output MATCHES "saved crankshaft.vorproduct")
  message(FATAL_ERROR "insert --save failed (${result}):\n${output}${errors}")
endif()
execute_process(COMMAND ${TOOL} tree --depth 1 crankshaft.vorproduct
                WORKING_DIRECTORY ${WORKDIR} RESULT_VARIABLE result OUTPUT_VARIABLE tree
                ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "tree of the saved product failed (${result}):\n${errors}")
endif()
foreach(expected "Washer.1 x1 -> washer.vorpart" "envelope.1 x1 -> envelope")
  string(FIND "${tree}" "${expected}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the saved product has no \"${expected}\":\n${tree}")
  endif()
endforeach()
