# One GoogleTest program per test folder: vor_add_test_program(NAME DIR LIBS...)
# builds every *.cpp of DIR into test_NAME in the build folder's top and lets
# CTest discover its cases.
function(vor_add_test_program name dir)
  file(GLOB sources CONFIGURE_DEPENDS ${dir}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(test_${name} ${sources})
  target_link_libraries(test_${name} PRIVATE ${ARGN} GTest::gtest_main)
  set_target_properties(test_${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR})
  # NO_PRETTY_VALUES: a case is named by its name generator (or its index),
  # not by the bytes of its parameter.
  gtest_discover_tests(test_${name} DISCOVERY_TIMEOUT 120 NO_PRETTY_VALUES
                       PROPERTIES ENVIRONMENT "VOR_TEST_TMP=${PROJECT_BINARY_DIR}/testtmp")
endfunction()
