// Checks of JSON text that every reader of a JSON file makes, whatever parser
// it then uses.
#pragma once

#include "VORExport.h"

#include <string>

// True when an object of the text gives a key twice ("last one wins" is not a
// rule of our files), with field naming it ("files[1].path"). False for text
// without a repeated key, and for text that is not JSON (the reader's own
// parser reports that).
VOR_EXPORT bool VORFindDuplicateJsonKey(const std::string& text, std::string& field);
