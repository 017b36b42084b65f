// The INI reader's parser, apart from any file so that it can be driven with
// any bytes.
#pragma once

#include "VORExport.h"

#include <string>
#include <string_view>
#include <vector>

// Appends to keys the key names of every section named section (ASCII case
// ignored) in content, in file order, each name once (ASCII case ignored, the
// first spelling kept). content may start with a UTF-8 or UTF-16 byte-order
// mark; UTF-16 text is read as UTF-8. Exported for the fuzz target.
VOR_EXPORT void VORPdiParseIniKeyNames(std::string_view content, std::string_view section,
                                       std::vector<std::string>& keys);
