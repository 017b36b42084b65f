# cmake -DTOOL=... -DWORKDIR=... -DPYTHON=... -DSCHEMAS=... -DVALIDATOR=... -DOUTPUT=... -DARGS=... -P bom-validate.cmake
# Writes a CycloneDX bill of materials and validates it against the schema.
if(NOT EXISTS ${SCHEMAS}/bom-1.5.SNAPSHOT.schema.json)
  message(FATAL_ERROR "no CycloneDX 1.5 schema in ${SCHEMAS}: run scripts/fetch-cyclonedx-schema.sh")
endif()
execute_process(COMMAND ${TOOL} ${ARGS} WORKING_DIRECTORY ${WORKDIR}
                OUTPUT_FILE ${OUTPUT} ERROR_VARIABLE errors RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "vorpdi ${ARGS} exited with ${result}:\n${errors}")
endif()
execute_process(COMMAND ${PYTHON} ${VALIDATOR} ${SCHEMAS} ${OUTPUT}
                OUTPUT_VARIABLE out ERROR_VARIABLE errors RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${OUTPUT} is not valid CycloneDX 1.5 (python: ${PYTHON}):\n${out}${errors}")
endif()
