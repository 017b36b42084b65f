# cmake -DCTEST=ctest -DDIR=build -P check-test-names.cmake
# Fails when a test name of the build carries a printed parameter ("GetParam()"
# or raw bytes) or is longer than 200 characters.
execute_process(COMMAND ${CTEST} -N WORKING_DIRECTORY ${DIR} OUTPUT_VARIABLE listing
                RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "ctest -N failed in ${DIR}")
endif()
string(REPLACE "\n" ";" lines "${listing}")
set(bad "")
foreach(line IN LISTS lines)
  if(NOT line MATCHES "Test +#[0-9]+: (.*)$")
    continue()
  endif()
  set(name "${CMAKE_MATCH_1}")
  string(LENGTH "${name}" length)
  if(name MATCHES "GetParam|-byte object" OR length GREATER 200)
    string(APPEND bad "  ${name}\n")
  endif()
endforeach()
if(bad)
  message(FATAL_ERROR "test names that are not readable:\n${bad}")
endif()
