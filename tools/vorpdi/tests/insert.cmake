# vorpdi insert: new components of a product.
vorpdi_golden(insert expected/insert.txt
              insert --into crankshaft.vorproduct piston.vorpart washer.vorpart)
vorpdi_golden(insert_component_json expected/insert-component.json
              insert --format json --into assembly.vorproduct:CoverKit envelope.cgr bolt.vorpart)

# A type that is not accepted is said once, with where the accepted types are,
# exit 1; the other files are still inserted.
add_test(NAME vorpdi.insert_refused_type
         COMMAND ${CMAKE_COMMAND} -DTOOL=$<TARGET_FILE:vorpdi> -DWORKDIR=${example} -DEXIT=1
                 "-DMESSAGE=^vorpdi insert: vault.json: \\.json is not a type that can be inserted \\(the accepted types: docs/insert-component.md\\)\n$"
                 "-DSTDOUT=washer.vorpart -> Washer.1"
                 "-DARGS=insert;--into;crankshaft.vorproduct;vault.json;washer.vorpart"
                 -P ${CMAKE_CURRENT_SOURCE_DIR}/expect-failure.cmake)
add_test(NAME vorpdi.insert_without_into COMMAND vorpdi insert ${example}/bolt.vorpart)
set_tests_properties(vorpdi.insert_without_into PROPERTIES WILL_FAIL ON)

# --save, then the saved product opened again by a new vorpdi shows the new instances.
add_test(NAME vorpdi.insert_save_reopen
         COMMAND ${CMAKE_COMMAND} -DTOOL=$<TARGET_FILE:vorpdi> -DSOURCE=${example}
                 -DWORKDIR=${CMAKE_CURRENT_BINARY_DIR}/insert-save
                 -P ${CMAKE_CURRENT_SOURCE_DIR}/insert/reopen.cmake)

# Hostile insertions and selections: names with "/" and line breaks, a product
# placed inside itself, a read-only product with --save, empty component names.
add_test(NAME vorpdi.insert_hostile
         COMMAND ${CMAKE_COMMAND} -DTOOL=$<TARGET_FILE:vorpdi> -DSOURCE=${example}
                 -DWORKDIR=${CMAKE_CURRENT_BINARY_DIR}/insert-hostile
                 -P ${CMAKE_CURRENT_SOURCE_DIR}/insert/hostile.cmake)
