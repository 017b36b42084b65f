// vorpdi bom: the product structure of a document as a bill of materials.
#pragma once

#include "Options.h"

#include "VORPdmQueries.h"

#include <string>

int RunBom(const Options& options);

// The bill of materials of a stored revision in a format of the command
// ("csv", "cyclonedx", "json"), as `vorpdi bom --vault DIR ITEM@REV` writes
// it (CSV spreadsheet-safe); name: the revision as given ("piston@2").
bool WriteStoredBom(const VORPdmBaseline& baseline, const std::string& format,
                    const std::string& name, std::string& bytes, std::string& error);
