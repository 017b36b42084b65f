# cmake -DTOOL=... -DEXAMPLE=... -DWORKDIR=... -P progress/check.cmake
# Runs vorpdi save on a terminal (script gives it one): the progress bar is
# drawn with escape sequences, without them when TERM=dumb, and not at all
# with --no-progress.
find_program(SCRIPT script REQUIRED)
function(on_terminal term)
  file(REMOVE_RECURSE ${WORKDIR})
  file(COPY ${EXAMPLE}/ DESTINATION ${WORKDIR})
  string(JOIN " " line env TERM=${term} ${TOOL} save ${ARGN} --all assembly.vorproduct)
  execute_process(COMMAND ${SCRIPT} -qec "${line}" /dev/null WORKING_DIRECTORY ${WORKDIR}
                  OUTPUT_VARIABLE out RESULT_VARIABLE result)
  if(NOT result EQUAL 0 OR NOT out MATCHES "saved:")
    message(FATAL_ERROR "${line}: exit ${result}\n${out}")
  endif()
  string(ASCII 27 escape)
  string(FIND "${out}" "${escape}" at)
  set(escapes ${at} PARENT_SCOPE)
  string(FIND "${out}" "] 6/6 Saving" bar)
  set(bar ${bar} PARENT_SCOPE)
endfunction()

on_terminal(xterm)
if(escapes EQUAL -1 OR bar EQUAL -1)
  message(FATAL_ERROR "TERM=xterm: no progress bar drawn")
endif()
on_terminal(dumb)
if(NOT escapes EQUAL -1 OR bar EQUAL -1)
  message(FATAL_ERROR "TERM=dumb: escape sequences written, or no bar (${escapes}, ${bar})")
endif()
on_terminal(xterm --no-progress)
if(NOT bar EQUAL -1 OR NOT escapes EQUAL -1)
  message(FATAL_ERROR "--no-progress: a bar was drawn")
endif()
