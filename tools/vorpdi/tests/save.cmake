# vorpdi save. Dry runs read the bundled example in place; saves run on a
# fresh copy of it, and a second run reads what the save wrote in a new
# session.
vorpdi_golden(save_dry_run expected/save-dry-run.txt
              save --dry-run --all assembly.vorproduct assembly.vordrawing)
# The edited piston saved as piston2: the crankshaft that places it is saved
# because it points at it; the loop through the piston's contextual link to the
# engine is broken at that link.
vorpdi_golden(save_dry_run_rename expected/save-dry-run-rename.json
              save --dry-run --format json --modified piston.vorpart
              --rename piston.vorpart=piston2.vorpart assembly.vorproduct)

function(vorpdi_save_golden name expected)
  cmake_parse_arguments(SAVE "" "EXIT;CHECK_EXPECTED" "FOLDERS;CHECK" ${ARGN})
  if(NOT DEFINED SAVE_EXIT)
    set(SAVE_EXIT 0)
  endif()
  add_test(NAME vorpdi.${name}
           COMMAND ${CMAKE_COMMAND} -DTOOL=$<TARGET_FILE:vorpdi> -DSOURCE=${example}
                   -DWORKDIR=${CMAKE_CURRENT_BINARY_DIR}/save/${name}
                   -DEXPECTED=${CMAKE_CURRENT_SOURCE_DIR}/${expected} -DEXIT=${SAVE_EXIT}
                   "-DFOLDERS=${SAVE_FOLDERS}" "-DARGS=${SAVE_UNPARSED_ARGUMENTS}"
                   "-DCHECK=${SAVE_CHECK}"
                   -DCHECK_EXPECTED=${CMAKE_CURRENT_SOURCE_DIR}/${SAVE_CHECK_EXPECTED}
                   -P ${CMAKE_CURRENT_SOURCE_DIR}/save/golden.cmake)
endfunction()

# The piston moves to another folder; a new session opening the crankshaft
# finds it there.
vorpdi_save_golden(save_rename expected/save-rename.txt
                   save --modified piston.vorpart --rename piston.vorpart=moved/piston2.vorpart
                   assembly.vorproduct crankshaft.vorproduct
                   FOLDERS moved
                   CHECK tree --depth 1 crankshaft.vorproduct
                   CHECK_EXPECTED expected/save-rename-reopened.txt)
# The assembly moves: the piston's contextual link back to it is the one that
# breaks the loop, and the piston is still saved with the new name.
vorpdi_save_golden(save_rename_loop expected/save-rename-loop.txt
                   save --rename assembly.vorproduct=moved/assembly2.vorproduct
                   assembly.vorproduct
                   FOLDERS moved
                   CHECK tree --depth 1 piston.vorpart
                   CHECK_EXPECTED expected/save-rename-loop-reopened.txt)
# A save that fails (the new name is taken by a folder) is listed and the
# exit code says so; the others are saved and the failed file is untouched.
vorpdi_save_golden(save_failed expected/save-failed.json
                   save --format json --all --rename bolt.vorpart=blocked.vorpart
                   assembly.vorproduct
                   FOLDERS blocked.vorpart
                   EXIT 1
                   CHECK save --dry-run --all assembly.vorproduct
                   CHECK_EXPECTED expected/save-failed-reopened.txt)

# Refusals before anything is written.
foreach(case
    "rename_exists|--rename,bolt.vorpart=washer.vorpart|washer.vorpart: --rename: the file exists"
    "rename_type|--rename,bolt.vorpart=bolt2.vorproduct|a VORPart keeps the extension .vorpart"
    "rename_folder|--rename,bolt.vorpart=nowhere/bolt.vorpart|no such folder"
    "rename_unknown|--rename,pump.vorpart=pump2.vorpart|pump.vorpart: --rename: not a document of the session")
  string(REPLACE "|" ";" parts "${case}")
  list(GET parts 0 name)
  list(GET parts 1 args)
  list(GET parts 2 message)
  string(REPLACE "," ";" args "${args}")
  add_test(NAME vorpdi.save_refused_${name}
           COMMAND ${CMAKE_COMMAND} -DTOOL=$<TARGET_FILE:vorpdi> -DWORKDIR=${example} -DEXIT=1
                   "-DMESSAGE=${message}" "-DARGS=save;--dry-run;${args};assembly.vorproduct"
                   -P ${CMAKE_CURRENT_SOURCE_DIR}/expect-failure.cmake)
endforeach()
vorpdi_expect(save_rename_usage 2 "^vorpdi: --rename: expected OLD=NEW"
              save --rename bolt.vorpart ${example}/assembly.vorproduct)
vorpdi_expect(save_option_of_other_command 2 "^vorpdi: --dry-run is an option of the save command"
              tree --dry-run ${example}/assembly.vorproduct)

# A save of every document of a generated workspace, killed (SIGKILL) at 30
# random points: each file is always its old content or its new one.
add_test(NAME vorpdi.save_killed
         COMMAND python3 ${CMAKE_CURRENT_SOURCE_DIR}/save/kill.py $<TARGET_FILE:vorpdi>
                 $<TARGET_FILE:vorpdi-gen> ${CMAKE_CURRENT_BINARY_DIR}/save/killed 30)
