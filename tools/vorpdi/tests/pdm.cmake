# The PDM commands (checkin, checkout, undo-checkout, revise, log) on a copy of
# the bundled example with a vault of its own.
add_test(NAME vorpdi.pdm_walkthrough
         COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/pdm-walkthrough.sh $<TARGET_FILE:vorpdi>
                 ${example} ${CMAKE_CURRENT_BINARY_DIR}/pdm-walkthrough)
