# vorpdi items --select: the current items of selections in an editor.
vorpdi_golden(items_select expected/items-select.txt
              items --select Crankshaft.1/Piston.2 --select Bolt.3 --select CoverKit.1
                    --select Pump.1 assembly.vorproduct)
vorpdi_golden(items_select_json expected/items-select.json
              items --format json --select Crankshaft.1 --select= assembly.vorproduct)
vorpdi_golden(items_select_sheet expected/items-select-sheet.txt
              items --select Sheet.2/Detail assembly.vordrawing)

add_test(NAME vorpdi.items_select_unknown_path
         COMMAND vorpdi items --select Crankshaft.1/Nope.1 ${example}/assembly.vorproduct)
set_tests_properties(vorpdi.items_select_unknown_path PROPERTIES
                     PASS_REGULAR_EXPRESSION "--select Crankshaft.1/Nope.1: no instance \"Nope.1\" under \"Crankshaft.1\"")
add_test(NAME vorpdi.items_select_other_command
         COMMAND vorpdi tree --select Bolt.1 ${example}/assembly.vorproduct)
set_tests_properties(vorpdi.items_select_other_command PROPERTIES WILL_FAIL ON)
