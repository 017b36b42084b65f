# vorpdi items --select: the current items of selections in an editor.
vorpdi_golden(items_select expected/items-select.txt
              items --select Crankshaft.1/Piston.2 --select Bolt.3 --select CoverKit.1
                    --select Pump.1 assembly.vorproduct)
vorpdi_golden(items_select_json expected/items-select.json
              items --format json --select Crankshaft.1 --select= assembly.vorproduct)
vorpdi_golden(items_select_sheet expected/items-select-sheet.txt
              items --select Sheet.2/Detail assembly.vordrawing)

vorpdi_expect(items_select_unknown_path 1
              "^vorpdi items: --select Crankshaft.1/Nope.1: no instance \"Nope.1\" under \"Crankshaft.1\""
              items --select Crankshaft.1/Nope.1 ${example}/assembly.vorproduct)
vorpdi_expect(items_select_other_command 2 "^vorpdi: --select is an option of the items command"
              tree --select Bolt.1 ${example}/assembly.vorproduct)
