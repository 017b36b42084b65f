# cmake -DTOOL=... -DSOURCE=... -DWORKDIR=... -P insert/hostile.cmake
# Insertions and selections that a careless user or an attacker would try, on
# a copy of the example: each must end with a clear message, leave the stored
# product as it was when nothing is saved, and print names escaped.
file(REMOVE_RECURSE ${WORKDIR})
file(COPY ${SOURCE}/ DESTINATION ${WORKDIR})
# A product whose instances hold "/", a backslash and a line break.
file(READ ${WORKDIR}/crankshaft.vorproduct crankshaft)
string(REPLACE "\"Piston.1\"" "\"Rod/Left.1\"" odd "${crankshaft}")
string(REPLACE "\"Piston.2\"" "\"Line\\nBreak.1\"" odd "${odd}")
file(WRITE ${WORKDIR}/odd.vorproduct "${odd}")

function(run expected_exit)
  execute_process(COMMAND ${TOOL} ${ARGN} WORKING_DIRECTORY ${WORKDIR} RESULT_VARIABLE result
                  OUTPUT_VARIABLE output ERROR_VARIABLE errors)
  if(NOT result STREQUAL "${expected_exit}")
    message(FATAL_ERROR "vorpdi ${ARGN}: exit ${result}, expected ${expected_exit}\n"
                        "${output}${errors}")
  endif()
  set(output "${output}" PARENT_SCOPE)
  set(errors "${errors}" PARENT_SCOPE)
endfunction()

function(expect text where)
  string(FIND "${${where}}" "${text}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "no \"${text}\" in the ${where}:\n${${where}}")
  endif()
endfunction()

# A "/" inside an instance name is selected escaped; a line break in a name or
# a path is printed as \n, never raw.
run(0 items --select "Rod\\/Left.1" odd.vorproduct)
expect("  Rod\\/Left.1\n" output)
run(1 items --select "Rod/Left.1" odd.vorproduct)
expect("no instance \"Rod\" in the root product" errors)
run(0 items --select "Line\nBreak.1" odd.vorproduct)
expect("  Line\\nBreak.1\ncurrent item" output)
run(0 insert --into odd.vorproduct washer.vorpart)
expect("insert into odd.vorproduct under Crankshaft\n" output)

# What the host refused is named: a product placed inside itself, directly or
# through a sub-product, and a read-only product (kept byte for byte, even for
# a user who could write it anyway).
run(1 insert --into crankshaft.vorproduct crankshaft.vorproduct)
expect("crankshaft.vorproduct: The command has failed to insert at least one document. (" errors)
expect("would contain itself)" errors)
run(1 insert --into crankshaft.vorproduct assembly.vorproduct)
expect("would contain itself)" errors)
file(COPY ${WORKDIR}/crankshaft.vorproduct DESTINATION ${WORKDIR}/kept)
file(CHMOD ${WORKDIR}/crankshaft.vorproduct PERMISSIONS OWNER_READ GROUP_READ WORLD_READ)
run(1 insert --save --into crankshaft.vorproduct washer.vorpart)
expect("crankshaft.vorproduct: read-only)" errors)
file(SHA256 ${WORKDIR}/crankshaft.vorproduct after)
file(SHA256 ${WORKDIR}/kept/crankshaft.vorproduct before)
if(NOT after STREQUAL before)
  message(FATAL_ERROR "the read-only product was changed")
endif()
file(GLOB left ${WORKDIR}/crankshaft.vorproduct?*)
if(left)
  message(FATAL_ERROR "files left beside the read-only product: ${left}")
endif()

# An empty or unknown component name after ":" is an error, not the root.
run(1 insert --into assembly.vorproduct: washer.vorpart)
expect("assembly.vorproduct: no component name after \":\"" errors)
run(1 insert --into assembly.vorproduct:Nope washer.vorpart)
expect("assembly.vorproduct: no component \"Nope\"" errors)
