# vorpdi tree on structures that once exhausted or confused it.

# 26 small products each placing the next twice: 2^26 routes through 26 files.
set(doubling ${CMAKE_CURRENT_BINARY_DIR}/doubling)
foreach(i RANGE 0 25)
  math(EXPR next "${i} + 1")
  if(i EQUAL 25)
    set(instances "")
  else()
    set(instance "{\"name\": \"NAME\", \"reference\": \"d${next}.vorproduct\"}")
    string(REPLACE NAME A.1 first "${instance}")
    string(REPLACE NAME B.1 second "${instance}")
    set(instances "\"instances\": [${first}, ${second}]")
  endif()
  file(WRITE ${doubling}/d${i}.vorproduct
       "{\"format\": 1, \"type\": \"VORProduct\", \"product\": {${instances}}}\n")
endforeach()

# Files the tool must refuse or print safely: a FIFO named like a document and
# a part whose file name is not UTF-8.
set(odd ${CMAKE_CURRENT_BINARY_DIR}/odd)
file(MAKE_DIRECTORY ${odd})
if(NOT EXISTS ${odd}/pipe.vorpart)
  execute_process(COMMAND mkfifo ${odd}/pipe.vorpart)
endif()
string(ASCII 255 not_utf8)
string(ASCII 239 191 189 replacement) # U+FFFD in UTF-8
file(WRITE ${odd}/br${not_utf8}cket.vorpart "{\"format\": 1, \"type\": \"VORPart\"}\n")

# The walk streams under a budget: past it the tool stops, says how to narrow
# the walk, and what it wrote stays one JSON document.
set(budget_message "^vorpdi tree: the walk reached the budget of 1000 items and stopped: narrow it with --depth N or --shared, or raise the budget with --max-items N\n$")
vorpdi_expect(tree_budget_text 1 "${budget_message}" tree --max-items 1000 ${doubling}/d0.vorproduct
              CHECKS "-DSTDOUT=^d0.vorproduct")
vorpdi_expect(tree_budget_json 1 "${budget_message}"
              tree --format json --max-items 1000 ${doubling}/d0.vorproduct
              CHECKS -DJSON_KEY=complete -DJSON_VALUE=OFF)
vorpdi_expect(tree_budget_default 1 "budget of 1000000 items" tree ${doubling}/d0.vorproduct)

# --shared: a subtree reached again is printed once and then referred to.
function(vorpdi_tree_golden name expected workdir)
  set(example ${workdir})
  vorpdi_golden(${name} ${expected} ${ARGN})
endfunction()
vorpdi_tree_golden(tree_shared_text expected/tree-shared.txt ${doubling} tree --shared d0.vorproduct)
vorpdi_tree_golden(tree_shared_json expected/tree-shared.json ${doubling}
                   tree --shared --format json --depth 2 d0.vorproduct)
# The graph of the example: each distinct edge once.
vorpdi_golden(tree_dot expected/tree.dot tree --format dot --vault vault.json assembly.vorproduct
              assembly.vordrawing)

# Names with control characters stay on their line; bytes that are not UTF-8
# are replaced in JSON.
vorpdi_tree_golden(tree_control_characters expected/tree-odd.txt ${CMAKE_CURRENT_SOURCE_DIR}/tree
                   tree odd.vorproduct)
vorpdi_expect(tree_not_utf8_json 0 "^$" tree --format json ${odd}/br${not_utf8}cket.vorpart
              CHECKS "-DSTDOUT=\"name\": \"br${replacement}cket.vorpart\"")
vorpdi_expect(items_not_utf8_json 0 "^$" items --format json ${odd}/br${not_utf8}cket.vorpart
              CHECKS -DJSON_KEY=format -DJSON_VALUE=1)

# Documents that are not files, and a reference to a file that is not there.
vorpdi_expect(tree_folder 1 "^vorpdi tree: .*/workspace: is a folder, not a document file\n$"
              tree ${example})
vorpdi_expect(tree_fifo 1 "^vorpdi tree: .*/pipe.vorpart: \\(file\\): is not a regular file\n$"
              tree ${odd}/pipe.vorpart)
vorpdi_expect(tree_missing_reference 1
              "^vorpdi tree: .*/missing-reference.vorproduct: product.instances\\[0\\].reference: file not found: .*/gone.vorpart\n$"
              tree ${CMAKE_CURRENT_SOURCE_DIR}/tree/missing-reference.vorproduct)

# With JSON on stdout the performance report goes to stderr.
vorpdi_expect(tree_json_perf 0 "VORPdi" tree --format json --perf bolt.vorpart
              CHECKS -DJSON_KEY=format -DJSON_VALUE=1)

# vorpdi-gen writes a workspace that vorpdi walks; a bad count is a usage error.
add_test(NAME vorpdi.generated_workspace
         COMMAND ${CMAKE_COMMAND} -DGEN=$<TARGET_FILE:vorpdi-gen> -DTOOL=$<TARGET_FILE:vorpdi>
                 -DOUT=${CMAKE_CURRENT_BINARY_DIR}/generated
                 -P ${CMAKE_CURRENT_SOURCE_DIR}/scripts/generated-workspace.cmake)

# A control character in an argument stays escaped in the usage message.
vorpdi_expect(usage_control_characters 2 "^vorpdi: unknown option '--a\\\\tb'; see 'vorpdi tree --help'\n$" tree "--a\tb"
              x.vorpart)
