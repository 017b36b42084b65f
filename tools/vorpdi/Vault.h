// vorpdi vault SUBCOMMAND: the commands that work on a vault as a whole.
// Each subcommand is one entry of the table in Vault.cpp; a new one is added
// there, with its options parsed by ParseOptions like any other.
#pragma once

#include "Options.h"

#include <string>
#include <vector>

struct VaultSubcommand {
  const char* name;     // "verify"
  const char* usage;    // what follows "vorpdi vault NAME" in the usage line
  const char* summary;  // one line of the list of subcommands
  const char* help;     // the text of "vorpdi vault NAME --help" after the usage line
  int minArgs, maxArgs; // how many arguments (options.files) it takes
  int (*run)(const Options& options);
  // True for a subcommand that names its vaults itself (--from, --to) instead
  // of working on --vault.
  bool ownVaults = false;
};

// Every subcommand, in the order the help lists them.
const std::vector<VaultSubcommand>& VaultSubcommands();
// The subcommand of that name, or null.
const VaultSubcommand* FindVaultSubcommand(const std::string& name);
// The help of the vault command (subcommand empty) or of one subcommand.
std::string VaultHelpText(const std::string& subcommand);

// Runs options.subcommand; answers the exit code.
int RunVault(const Options& options);
