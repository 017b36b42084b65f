#pragma once

#include "Options.h"

// vorpdi preview: the preview files of documents.
int RunPreview(const Options& options);
