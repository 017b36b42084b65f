// vorpdi bom: the product structure of a document as a bill of materials.
#pragma once

#include "Options.h"

int RunBom(const Options& options);
