# The reference files are found relative to the library, and a session that
# cannot find the class behaviour table fails and names the folders searched.
file(MAKE_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/empty-reffiles)
add_test(NAME vorpdi.class_behaviors_missing
         COMMAND ${CMAKE_COMMAND} -DTOOL=$<TARGET_FILE:vorpdi> -DWORKDIR=${example} -DEXIT=1
                 "-DMESSAGE=vorpdi tree: trellan/ClassBehaviors.txt: the class behaviour table was not found in the reference folders \\(${CMAKE_CURRENT_BINARY_DIR}/empty-reffiles\\)"
                 "-DENV=VORReffilesPath=${CMAKE_CURRENT_BINARY_DIR}/empty-reffiles"
                 "-DARGS=tree;bolt.vorpart" -P ${CMAKE_CURRENT_SOURCE_DIR}/expect-failure.cmake)
# A table of which no row can be read fails the session, and the report says
# at which line of which file the reading stopped.
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/garbage-reffiles/trellan/ClassBehaviors.txt
     "this is no table\nnor is this\n")
add_test(NAME vorpdi.class_behaviors_garbage
         COMMAND ${CMAKE_COMMAND} -DTOOL=$<TARGET_FILE:vorpdi> -DWORKDIR=${example} -DEXIT=1
                 "-DMESSAGE=vorpdi tree: [^\n]*garbage-reffiles/trellan/ClassBehaviors.txt: the class behaviour table yields no row\n.*Error: The class behaviour table [^\n]*ClassBehaviors.txt cannot be read at line 1: expected host type.PDM type.class behaviour"
                 "-DARGS=tree;--reffiles;${CMAKE_CURRENT_BINARY_DIR}/garbage-reffiles;bolt.vorpart"
                 -P ${CMAKE_CURRENT_SOURCE_DIR}/expect-failure.cmake)
