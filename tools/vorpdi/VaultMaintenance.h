// vorpdi vault verify | gc | export | import: the upkeep of a vault.
#pragma once

#include "Options.h"

int RunVaultVerify(const Options& options);
int RunVaultGc(const Options& options);
int RunVaultExport(const Options& options);
int RunVaultImport(const Options& options);
