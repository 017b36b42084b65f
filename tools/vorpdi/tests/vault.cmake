# vorpdi vault verify, gc, export and import on a copy of the bundled example
# and on a generated workspace: a vault damaged on purpose, a round trip
# through an archive, and gc while a check-in runs in another process.
add_test(NAME vorpdi.vault_maintenance
         COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/vault-maintenance.sh $<TARGET_FILE:vorpdi>
                 $<TARGET_FILE:vorpdi-gen> ${example} ${CMAKE_CURRENT_BINARY_DIR}/vault-maintenance)
