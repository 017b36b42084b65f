# The PDM commands on a server vault: copied from a folder and back, used, upgraded.
# Skipped (77) without VOR_PG_URI, unless VOR_REQUIRE_PG=1.
add_test(NAME vorpdi.team_vault
         COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/team-vault.sh $<TARGET_FILE:vorpdi> ${example}
                 ${CMAKE_CURRENT_BINARY_DIR}/team-vault)
set_tests_properties(vorpdi.team_vault PROPERTIES SKIP_RETURN_CODE 77)
