# vorpdi preview, run on a copy of the bundled example (previews are written
# next to the documents).
function(vorpdi_preview name)
  add_test(NAME vorpdi.preview_${name}
           COMMAND ${CMAKE_COMMAND} -DTOOL=$<TARGET_FILE:vorpdi> -DEXAMPLE=${example}
                   -DWORKDIR=${CMAKE_CURRENT_BINARY_DIR}/preview-${name} -DCASE=${name}
                   -P ${CMAKE_CURRENT_SOURCE_DIR}/preview/check.cmake)
endfunction()

vorpdi_preview(png)
vorpdi_preview(descriptor)
vorpdi_preview(pdf_sheets)
vorpdi_preview(pdf_sheet_left_out)
vorpdi_preview(layout)
vorpdi_preview(unsafe_format)
vorpdi_preview(failure)
vorpdi_preview(too_many_shapes)
vorpdi_preview(type_json)
vorpdi_preview(reasons)

vorpdi_expect(preview_needs_format 2 "^vorpdi: preview: --type TYPE is required; see .vorpdi preview --help.\n$"
              preview ${example}/bolt.vorpart)
