# vorpdi status on a small workspace that the test writes itself (status/run.sh):
# top.vorproduct places sub.vorproduct (which places deep.vorpart) and
# near.vorpart, and links to ctx.vorpart; previews top.vorproduct.png and
# sub.vorproduct.png are 100 s and 50 s newer than every document.
#
# Each case: a name, the expected file, the shell commands run before vorpdi
# starts, those run once its session is open (vorpdi then waits for them), and
# the arguments.
function(vorpdi_status_golden name expected before after)
  add_test(NAME vorpdi.${name}
           COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/status/run.sh $<TARGET_FILE:vorpdi>
                   ${CMAKE_CURRENT_SOURCE_DIR}/${expected}
                   ${CMAKE_CURRENT_BINARY_DIR}/status/${name} "${before}" "${after}" ${ARGN})
endfunction()

set(all top.vorproduct old.vorpart)
# Nothing changed: every document in step, previews up to date, the recorded
# version of old.vorpart.
vorpdi_status_golden(status_in_step expected/status-in-step.txt "" "" status ${all})
# A part two levels down newer than both previews: the direct check passes, the
# whole structure lists the sub-product and the top product.
vorpdi_status_golden(status_deep_part_touched expected/status-deep-part-touched.txt
                     "touch -d @1700000200 deep.vorpart" "" status ${all})
# A direct component newer than the top preview only.
vorpdi_status_golden(status_direct_part_touched expected/status-direct-part-touched.txt
                     "touch -d @1700000080 near.vorpart" "" status ${all})
# Edits: the part is modified, the products above it dirty through links, and
# all three need the running version.
vorpdi_status_golden(status_edited expected/status-edited.txt ""
                     "" status --modified deep.vorpart ${all})
# Behind the open session: a part deleted, a product rewritten, a part
# touched; three messages in the report at idle time.
vorpdi_status_golden(status_changed_on_disk expected/status-changed-on-disk.json ""
                     "rm near.vorpart; printf '{\"format\": 1, \"type\": \"VORProduct\"}' > sub.vorproduct; touch -d @1700000300 deep.vorpart"
                     status --format json ${all})
# Times at the extremes, each against the previews at 1700000100 and 1700000050:
# a part written in 2400 (past what nanoseconds since 1970 hold) is newer than
# every preview, a top preview from before 1970 older than every component,
# and a component one nanosecond newer than the top preview makes it out of
# date.
vorpdi_status_golden(status_part_from_2400 expected/status-part-from-2400.txt
                     "touch -d 2400-01-01T00:00:00Z deep.vorpart" "" status top.vorproduct)
vorpdi_status_golden(status_preview_from_1901 expected/status-preview-from-1901.txt
                     "touch -d 1901-12-14T00:00:00Z top.vorproduct.png" "" status top.vorproduct)
vorpdi_status_golden(status_one_nanosecond_newer expected/status-one-nanosecond-newer.txt
                     "touch -d @1700000100.000000001 near.vorpart" "" status top.vorproduct)
# A part whose name holds a line break (given through a symbolic link), deleted
# behind the session: its report message is one entry of the JSON report and
# one line on stderr.
vorpdi_status_golden(status_name_with_line_break expected/status-name-with-line-break.json
                     [=[cp -p near.vorpart $'two\nlines.vorpart'; ln -s $'two\nlines.vorpart' link.vorpart]=]
                     [=[rm $'two\nlines.vorpart']=] status --format json link.vorpart)
# A folder and a FIFO named like the top product's previews are no previews.
vorpdi_status_golden(status_preview_not_a_file expected/status-preview-not-a-file.txt
                     "rm top.vorproduct.png; mkdir top.vorproduct.png; mkfifo top.vorproduct.cgr"
                     "" status top.vorproduct)
# Only .cgr previews: none exists.
vorpdi_status_golden(status_other_previews expected/status-other-previews.txt
                     "touch -d @1700000200 deep.vorpart" "" status --preview-ext cgr,jpg
                     top.vorproduct)
# A folder in place of a file cannot be compared: an internal error, exit 1.
vorpdi_status_golden(status_internal_error expected/status-internal-error.txt ""
                     "rm deep.vorpart; mkdir deep.vorpart" status top.vorproduct)
# Extensions are names only: an empty one or one with a separator is refused.
add_test(NAME vorpdi.status_bad_preview_ext
         COMMAND vorpdi status --preview-ext png,../x ${example}/crankshaft.vorproduct)
set_tests_properties(vorpdi.status_bad_preview_ext PROPERTIES PASS_REGULAR_EXPRESSION
                     "--preview-ext: expected extensions separated by commas")
# --modified and --locked: a name that is not in the session is refused with
# exit 1 and what is wrong with it; another spelling of a document of the
# session names that document.
foreach(case IN ITEMS
        "missing|1|nothere.vorpart: --modified: not a document of the session: no such file|--modified|nothere.vorpart"
        "folder|1|--locked: not a document of the session|--locked|${example}"
        "other_spelling|0|^$|--locked|${example}/../workspace/crankshaft.vorproduct")
  string(REPLACE "|" ";" case "${case}")
  list(POP_FRONT case name exit message)
  add_test(NAME vorpdi.status_session_state_${name}
           COMMAND ${CMAKE_COMMAND} -DTOOL=$<TARGET_FILE:vorpdi> -DWORKDIR=${CMAKE_CURRENT_BINARY_DIR}
                   -DEXIT=${exit} "-DMESSAGE=${message}"
                   "-DARGS=status;${case};${example}/crankshaft.vorproduct"
                   -P ${CMAKE_CURRENT_SOURCE_DIR}/expect-failure.cmake)
endforeach()
# --wait reads one line of stdin at most: a closed stdin or one without line
# ends (/dev/zero) neither holds the tool nor fills its memory.
foreach(case IN ITEMS "closed|<&-" "endless|</dev/zero")
  string(REPLACE "|" ";" case "${case}")
  list(POP_FRONT case id input)
  add_test(NAME vorpdi.status_wait_stdin_${id}
           COMMAND bash -c "timeout 20 \"$0\" status --wait \"$1\" ${input} >/dev/null"
                   $<TARGET_FILE:vorpdi> ${example}/crankshaft.vorproduct)
endforeach()
# Two exposed components of one product, C1 placing deep and C2 placing near,
# near newer than the product's preview: C1 found clean does not hide C2.
vorpdi_status_golden(status_components_of_one_document expected/status-components.txt
                     [=[printf '%s' '{"format": 1, "type": "VORProduct", "product": {"instances": [{"name": "C1.1", "component": "C1"}, {"name": "C2.1", "component": "C2"}], "components": [{"name": "C1", "instances": [{"name": "D.1", "reference": "deep.vorpart"}]}, {"name": "C2", "instances": [{"name": "N.1", "reference": "near.vorpart"}]}]}}' >comps.vorproduct; echo preview >comps.vorproduct.png; touch -d @1700000000 comps.vorproduct; touch -d @1700000100 comps.vorproduct.png; touch -d @1700000200 near.vorpart]=]
                     "" status --preview-ext png comps.vorproduct)
