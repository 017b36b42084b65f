# An option that only one command reads is refused by the others (it would be
# silently ignored there).
foreach(case "flatten_on_tree;tree;--flatten;bom" "depth_on_bom;bom;--depth;2;tree"
        "shared_on_items;items;--shared;tree" "max_items_on_unloadable;unloadable;--max-items;9;tree"
        "positions_on_bom;bom;--positions;tree" "propagate_on_checkin;checkin;--propagate;checkout")
  list(POP_FRONT case label)
  list(POP_BACK case owner)
  list(GET case 1 option)
  vorpdi_expect(option_${label} 2 "^vorpdi: ${option} is an option of the ${owner} command"
                ${case} assembly.vorproduct)
endforeach()
