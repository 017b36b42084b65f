# vorpdi replace on a copy of tests/replace: a product that places a bracket
# twice, a drawing of the bracket, a fixture that places it too, a spacer, and
# the bracket's revision B in rev/. replace.json replaces the bracket by
# revision B beside it (made read-only), lets the spacer leave and makes the
# product writable.
function(vorpdi_replace name expected exit)
  set(message)
  if(VORPDI_REPLACE_MESSAGE)
    set(message "-DMESSAGE=${VORPDI_REPLACE_MESSAGE}")
  endif()
  add_test(NAME vorpdi.${name}
           COMMAND ${CMAKE_COMMAND} -DTOOL=$<TARGET_FILE:vorpdi>
                   -DFIXTURE=${CMAKE_CURRENT_SOURCE_DIR}/replace
                   -DWORKDIR=${CMAKE_CURRENT_BINARY_DIR}/replace-${name}
                   -DEXPECTED=${CMAKE_CURRENT_SOURCE_DIR}/${expected} -DEXIT=${exit}
                   ${message} "-DARGS=${ARGN}" -P ${CMAKE_CURRENT_SOURCE_DIR}/scripts/replace-run.cmake)
endfunction()

# The whole operation: the files on disk point at revision B afterwards.
vorpdi_replace(replace expected/replace.txt 0
               replace replace.json top.vorproduct bracket.vordrawing spacer.vorpart)
vorpdi_replace(replace_json expected/replace.json 0
               replace --format json replace.json top.vorproduct bracket.vordrawing spacer.vorpart)
# The bracket edited in the context of the fixture, which is edited too: the
# bunch cannot go, nothing is unloaded and no file changes.
vorpdi_replace(replace_blocked_bunch expected/replace-blocked-bunch.txt 1
               replace replace.json --bunch --modified bracket.vorpart --modified fixture.vorproduct
               top.vorproduct bracket.vordrawing fixture.vorproduct)
# One by one, the same edits refuse the bracket; --force unloads it anyway.
vorpdi_replace(replace_forced expected/replace-forced.txt 0
               replace replace.json --force --modified bracket.vorpart --modified fixture.vorproduct
               top.vorproduct bracket.vordrawing fixture.vorproduct)
# --dry-run tells what would happen and changes nothing.
vorpdi_replace(replace_dry_run expected/replace-dry-run.txt 0
               replace replace.json --dry-run top.vorproduct bracket.vordrawing spacer.vorpart)
vorpdi_replace(replace_dry_run_blocked expected/replace-dry-run-blocked.json 0
               replace replace.json --dry-run --format json --bunch --modified bracket.vorpart
               --modified fixture.vorproduct top.vorproduct bracket.vordrawing fixture.vorproduct)

# A plan that leads out of its folder is refused before anything happens.
add_test(NAME vorpdi.replace_plan_leaves_its_folder
         COMMAND ${CMAKE_COMMAND} -DTOOL=$<TARGET_FILE:vorpdi>
                 -DWORKDIR=${CMAKE_CURRENT_SOURCE_DIR}/replace -DEXIT=1
                 "-DMESSAGE=^vorpdi replace: escape.json: files\\[0\\]\\.path: \"\\.\\./outside\\.vorpart\" leads out of the plan's folder"
                 "-DARGS=replace;escape.json;top.vorproduct"
                 -P ${CMAKE_CURRENT_SOURCE_DIR}/expect-failure.cmake)
add_test(NAME vorpdi.replace_without_documents
         COMMAND ${CMAKE_COMMAND} -DTOOL=$<TARGET_FILE:vorpdi>
                 -DWORKDIR=${CMAKE_CURRENT_SOURCE_DIR}/replace -DEXIT=2
                 "-DMESSAGE=replace: expected the plan file, then the document files to open"
                 "-DARGS=replace;replace.json" -P ${CMAKE_CURRENT_SOURCE_DIR}/expect-failure.cmake)
# One by one, the edited bracket cannot go: the dry run says so.
vorpdi_replace(replace_dry_run_refused expected/replace-dry-run-refused.txt 0
               replace replace.json --dry-run --modified bracket.vorpart --modified fixture.vorproduct
               top.vorproduct bracket.vordrawing fixture.vorproduct)

# The spacer leaves the disk while it holds unsaved edits: refused before
# anything happens, by the dry run too; the workspace is as it was.
set(VORPDI_REPLACE_MESSAGE "^vorpdi replace: [^\n]*spacer\\.vorpart: its document holds unsaved edits that would be lost with the file \\(save them, or force\\)")
vorpdi_replace(replace_leaving_unsaved expected/replace-refused.txt 1
               replace replace.json --modified spacer.vorpart top.vorproduct bracket.vordrawing spacer.vorpart)
vorpdi_replace(replace_dry_run_leaving_unsaved expected/replace-refused.txt 1
               replace replace.json --dry-run --modified spacer.vorpart top.vorproduct
               bracket.vordrawing spacer.vorpart)
unset(VORPDI_REPLACE_MESSAGE)
