# vorpdi bom: the bundled example and a small structure whose sub-assembly is
# placed twice and places the same part as the root does (quantities add up
# along every route when flattened: 1 + 2 x 3 = 7 brackets).
function(vorpdi_bom_golden name expected)
  set(example ${CMAKE_CURRENT_SOURCE_DIR}/bom)
  vorpdi_golden(${name} ${expected} ${ARGN})
endfunction()

vorpdi_golden(bom_text expected/bom.txt bom --vault vault.json assembly.vorproduct)
vorpdi_golden(bom_cyclonedx expected/bom.cdx.json
              bom --format cyclonedx --vault vault.json assembly.vorproduct)
vorpdi_bom_golden(bom_shared_text expected/bom-shared.txt bom top.vorproduct)
vorpdi_bom_golden(bom_shared_csv expected/bom-shared.csv bom --format csv top.vorproduct)
vorpdi_bom_golden(bom_shared_flatten expected/bom-shared-flat.csv
                  bom --flatten --format csv top.vorproduct)

# The CycloneDX output is valid against the CycloneDX 1.5 schema (put in
# .cache/cyclonedx-schema by scripts/fetch-cyclonedx-schema.sh).
set(VOR_CYCLONEDX_SCHEMA_DIR ${PROJECT_SOURCE_DIR}/.cache/cyclonedx-schema
    CACHE PATH "Folder of the CycloneDX 1.5 JSON schema")
find_program(VOR_SYSTEM_PYTHON NAMES python3 PATHS /usr/bin NO_DEFAULT_PATH)
foreach(case "example;assembly.vorproduct;--vault;vault.json" "shared;${CMAKE_CURRENT_SOURCE_DIR}/bom/top.vorproduct"
        "flat;--flatten;${CMAKE_CURRENT_SOURCE_DIR}/bom/top.vorproduct")
  list(POP_FRONT case label)
  add_test(NAME vorpdi.bom_cyclonedx_valid_${label}
           COMMAND ${CMAKE_COMMAND} -DTOOL=$<TARGET_FILE:vorpdi> -DWORKDIR=${example}
                   -DPYTHON=${VOR_SYSTEM_PYTHON} -DSCHEMAS=${VOR_CYCLONEDX_SCHEMA_DIR}
                   -DVALIDATOR=${CMAKE_CURRENT_SOURCE_DIR}/validate-cyclonedx.py
                   -DOUTPUT=${CMAKE_CURRENT_BINARY_DIR}/bom-${label}.cdx.json
                   "-DARGS=bom;--format;cyclonedx;${case}"
                   -P ${CMAKE_CURRENT_SOURCE_DIR}/bom-validate.cmake)
endforeach()

# Formats the command does not write, and more than one document.
foreach(case "format_json;--format;json;assembly.vorproduct" "two_files;assembly.vorproduct;bolt.vorpart")
  list(POP_FRONT case label)
  add_test(NAME vorpdi.bom_usage_${label}
           COMMAND ${CMAKE_COMMAND} -DTOOL=$<TARGET_FILE:vorpdi> -DWORKDIR=${example} -DEXIT=2
                   "-DMESSAGE=^vorpdi: (bom: --format: expected text, cyclonedx or csv|bom: expected exactly one document file)"
                   "-DARGS=bom;${case}" -P ${CMAKE_CURRENT_SOURCE_DIR}/expect-failure.cmake)
endforeach()
