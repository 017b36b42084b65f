# The PDM commands (checkin, checkout, undo-checkout, revise, log) on a copy of
# the bundled example with a vault of its own.
add_test(NAME vorpdi.pdm_walkthrough
         COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/pdm-walkthrough.sh $<TARGET_FILE:vorpdi>
                 ${example} ${CMAKE_CURRENT_BINARY_DIR}/pdm-walkthrough)

# Hostile use of a workspace: edited checked-in files under a check-out, a file
# of a revision's name, names with control characters, a plan that removes a
# file a staying product places.
add_test(NAME vorpdi.workspace_safety
         COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/workspace-safety.sh $<TARGET_FILE:vorpdi>
                 ${example} ${CMAKE_CURRENT_BINARY_DIR}/workspace-safety)

# Check-ins that fail midway: rolled-back lines marked, each file's outcome
# said, a full device named (when a small file system can be mounted).
add_test(NAME vorpdi.vault_failures
         COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/vault-failures.sh $<TARGET_FILE:vorpdi>
                 ${example} ${CMAKE_CURRENT_BINARY_DIR}/vault-failures)
