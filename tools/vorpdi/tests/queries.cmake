# The vault's questions, section by section, each on a vault of its own built
# by the README's walkthrough (queries.sh), and one on a generated workspace.
foreach(section vault where-used baseline diff errors damaged upgrade generated)
  add_test(NAME vorpdi.queries_${section}
           COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/queries.sh $<TARGET_FILE:vorpdi> ${example}
                   ${CMAKE_CURRENT_BINARY_DIR}/queries-${section}
                   ${CMAKE_CURRENT_SOURCE_DIR}/expected ${section} $<TARGET_FILE:vorpdi-gen>)
endforeach()
