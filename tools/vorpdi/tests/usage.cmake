# Usage errors: exit 2 and one line on stderr naming the problem and where the
# help is. Each case: label|arguments separated by commas|the message (a
# regular expression; "; see 'vorpdi COMMAND --help'" and the line end are
# added)|COMMAND (none: the tool's help).
set(usage_cases
    "no_command||no command given"
    "unknown_command|frobnicate|unknown command 'frobnicate' \\(expected tree, items, [a-z, -]* or [a-z-]*\\)"
    "unknown_option|tree,--bogus,x.vorpart|unknown option '--bogus'|tree"
    "dash_file_without_end_of_options|tree,-x.vorpart|unknown option '-x.vorpart'|tree"
    "option_without_value|tree,x.vorpart,--depth|--depth: missing value|tree"
    "value_for_a_switch|tree,--shared=yes,x.vorpart|--shared takes no value|tree"
    "no_file|tree|tree: no document file given|tree"
    "checkin_without_vault|checkin,assembly.vorproduct|checkin: --vault DIR is required|checkin"
    "log_without_vault|log,piston.vorpart|log: --vault DIR is required|log"
    "insert_without_into|insert,bolt.vorpart|insert: --into PRODUCT_FILE\\[:COMPONENT\\] is required|insert"
    "preview_without_type|preview,bolt.vorpart|preview: --type TYPE is required|preview"
    "log_modified|log,--vault,vault,--modified,piston.vorpart,piston.vorpart|--modified is not an option of the log command|log"
    "log_locked|log,--vault,vault,--locked,piston.vorpart,piston.vorpart|--locked is not an option of the log command|log"
    "option_before_command|--depth,2,bom,assembly.vorproduct|--depth is an option of the tree command, the where-used command and the diff command|bom"
    "quiet_on_tree|tree,--quiet,assembly.vorproduct|--quiet is not an option of the tree command|tree"
    "tree_format|tree,--format,xml,x.vorpart|--format: expected text, json or dot, got 'xml'|tree"
    "items_format|items,--format,dot,x.vorpart|--format: expected text or json, got 'dot'|items"
    "status_format|status,--format,csv,x.vorpart|--format: expected text or json, got 'csv'|status"
    "checkin_format|checkin,--vault,v,--format,cyclonedx,x.vorpart|--format: expected text or json, got 'cyclonedx'|checkin"
    "bom_levels_json|bom,--levels,--format,json,x.vorproduct|bom: --levels is for the text and csv formats \\(the JSON output gives the structure in its dependencies\\)|bom"
    "bom_levels_flatten|bom,--levels,--flatten,x.vorproduct|bom: --levels and --flatten do not go together .*|bom"
    "where_used_all_revisions_without_vault|where-used,--revision,all,piston.vorpart,assembly.vorproduct|where-used: --revision all asks the vault's revisions: give --vault DIR|where-used"
    "stored_tree_shared|tree,--vault,v,--shared,assembly@1|--shared is for files. a stored revision is walked as the vault.s rows give it|tree"
    "stored_tree_components_off|tree,--vault,v,--components,off,assembly@1|--components off is for files. .*|tree"
    "stored_tree_sheets_off|tree,--vault,v,--sheets,off,assembly@1|--sheets off is for files. .*|tree"
    "help_of_two|help,tree,items|help: expected one command, got 'items'|tree"
    "help_of_unknown|help,nosuch|unknown command 'nosuch' .*"
    "help_format|help,--format,csv|--format: expected text or json, got 'csv'")
foreach(case ${usage_cases})
  string(REPLACE "|" ";" parts "${case}")
  list(GET parts 0 label)
  list(GET parts 1 args)
  list(GET parts 2 message)
  list(LENGTH parts count)
  set(command "")
  if(count GREATER 3)
    list(GET parts 3 command)
  endif()
  string(REPLACE "," ";" args "${args}")
  if(command)
    set(help "vorpdi ${command} --help")
  else()
    set(help "vorpdi --help")
  endif()
  add_test(NAME vorpdi.usage_${label}
           COMMAND ${CMAKE_COMMAND} -DTOOL=$<TARGET_FILE:vorpdi> -DWORKDIR=${example} -DEXIT=2
                   "-DMESSAGE=^vorpdi: ${message}; see '${help}'\n$" "-DARGS=${args}"
                   -P ${CMAKE_CURRENT_SOURCE_DIR}/expect-failure.cmake)
endforeach()
