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
vorpdi_expect(modified_not_in_session 1
              "^vorpdi unloadable: .*no-such.vorpart: --modified: not a document of the session"
              unloadable --modified ${example}/no-such.vorpart ${example}/crankshaft.vorproduct)
vorpdi_expect(locked_not_in_session 1
              "^vorpdi tree: .*housing.vorpart: --locked: not a document of the session"
              tree --locked ${example}/housing.vorpart ${example}/crankshaft.vorproduct)
