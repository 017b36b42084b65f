// Marks the classes and functions the two libraries export. The libraries are
// built with hidden visibility, so whatever a header declares for callers
// outside the library (the tool, the tests, other projects) carries this mark.
#pragma once

#define VOR_EXPORT __attribute__((visibility("default")))
