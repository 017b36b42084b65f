# The reference files are found relative to the library, and a session that
# cannot find the class behaviour table fails and names the folders searched.
file(MAKE_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/empty-reffiles)
add_test(NAME vorpdi.class_behaviors_missing
         COMMAND ${CMAKE_COMMAND} -DTOOL=$<TARGET_FILE:vorpdi> -DWORKDIR=${example} -DEXIT=1
                 "-DMESSAGE=vorpdi tree: trellan/ClassBehaviors.txt: the class behaviour table was not found in the reference folders \\(${CMAKE_CURRENT_BINARY_DIR}/empty-reffiles\\)"
                 "-DENV=VORReffilesPath=${CMAKE_CURRENT_BINARY_DIR}/empty-reffiles"
                 "-DARGS=tree;bolt.vorpart" -P ${CMAKE_CURRENT_SOURCE_DIR}/expect-failure.cmake)
