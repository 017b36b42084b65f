# The help, the man pages and the bash completion cover every command the tool
# knows; "--" ends the options (a file named -dash.vorpart).
add_test(NAME vorpdi.help_man_completion
         COMMAND ${VOR_PYTHON3} ${CMAKE_CURRENT_SOURCE_DIR}/cli.py $<TARGET_FILE:vorpdi>
                 ${PROJECT_BINARY_DIR}/tools/vorpdi/doc ${PROJECT_SOURCE_DIR}/tools/vorpdi)
vorpdi_expect(end_of_options 0 "^$" tree -- ${CMAKE_CURRENT_SOURCE_DIR}/bom/formula/-dash.vorpart
              CHECKS "-DSTDOUT=^[^\n]*-dash.vorpart  VORPart")
add_test(NAME vorpdi.progress_on_terminals
         COMMAND ${CMAKE_COMMAND} -DTOOL=$<TARGET_FILE:vorpdi> -DEXAMPLE=${example}
                 -DWORKDIR=${CMAKE_CURRENT_BINARY_DIR}/progress
                 -P ${CMAKE_CURRENT_SOURCE_DIR}/progress/check.cmake)
# One name for the path as the user gave it ("file") and one for the real
# path ("path") in the JSON of every command.
add_test(NAME vorpdi.json_path_names
         COMMAND ${VOR_PYTHON3} ${CMAKE_CURRENT_SOURCE_DIR}/json-names.py $<TARGET_FILE:vorpdi>
                 ${example})

# A name that is there but leads to no file says why.
file(MAKE_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/odd-names)
file(CREATE_LINK loop-b.vorpart ${CMAKE_CURRENT_BINARY_DIR}/odd-names/loop-a.vorpart SYMBOLIC)
file(CREATE_LINK loop-a.vorpart ${CMAKE_CURRENT_BINARY_DIR}/odd-names/loop-b.vorpart SYMBOLIC)
file(CREATE_LINK nothing.vorpart ${CMAKE_CURRENT_BINARY_DIR}/odd-names/dangling.vorpart SYMBOLIC)
vorpdi_expect(symlink_loop 1 "loop-a.vorpart: a loop of symbolic links, no file"
              tree ${CMAKE_CURRENT_BINARY_DIR}/odd-names/loop-a.vorpart)
vorpdi_expect(symlink_dangling 1 "dangling.vorpart: a symbolic link to no file"
              tree ${CMAKE_CURRENT_BINARY_DIR}/odd-names/dangling.vorpart)
