# Session state set up on the command line: piston.vorpart edited under the
# sub-product crankshaft.vorproduct under assembly.vorproduct. The edit makes
# the part modified (3) and both products dirty through links (2); alone it
# leaves everything unloadable. Editing the top product as well and locking a
# bolt makes the bunch refuse.
vorpdi_golden(unloadable_edited_part expected/unloadable-edited-part.txt
              unloadable --modified piston.vorpart
              assembly.vorproduct crankshaft.vorproduct piston.vorpart)
vorpdi_golden(unloadable_edited_and_locked expected/unloadable-edited-and-locked.json
              unloadable --format json --modified piston.vorpart --modified assembly.vorproduct
              --locked bolt.vorpart
              assembly.vorproduct crankshaft.vorproduct piston.vorpart bolt.vorpart)

# A file that is not in the session is refused before anything runs.
add_test(NAME vorpdi.modified_not_in_session
         COMMAND vorpdi unloadable --modified ${example}/no-such.vorpart
                 ${example}/crankshaft.vorproduct)
set_tests_properties(vorpdi.modified_not_in_session PROPERTIES
                     PASS_REGULAR_EXPRESSION "no-such.vorpart: --modified: not a document of the session")
add_test(NAME vorpdi.locked_not_in_session
         COMMAND vorpdi tree --locked ${example}/housing.vorpart ${example}/crankshaft.vorproduct)
set_tests_properties(vorpdi.locked_not_in_session PROPERTIES
                     PASS_REGULAR_EXPRESSION "housing.vorpart: --locked: not a document of the session")
