# The last step of every golden runner: compares a tool's output with the file
# checked in. A differing output is written to WRITTEN (in the build folder)
# to diff; with VORPDI_UPDATE_GOLDEN=1 in the environment the checked-in file
# is rewritten instead.
# Real paths below WORKDIR (when the runner has one) are written <workdir>/...
function(vorpdi_compare_output what actual expected written)
  if(DEFINED WORKDIR)
    file(REAL_PATH ${WORKDIR} real_workdir)
    string(REPLACE "${real_workdir}/" "<workdir>/" actual "${actual}")
  endif()
  if("$ENV{VORPDI_UPDATE_GOLDEN}" STREQUAL "1")
    file(WRITE ${expected} "${actual}")
    return()
  endif()
  file(READ ${expected} wanted)
  if(NOT actual STREQUAL wanted)
    file(WRITE ${written} "${actual}")
    message(FATAL_ERROR "vorpdi ${what}: output differs from ${expected}\n"
                        "(written to ${written}; diff them)")
  endif()
endfunction()
