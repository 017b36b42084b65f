#include "Vault.h"

#include "VaultMaintenance.h"

#include <iostream>

namespace {

const char* const kVaultOptions = "options:\n"
                                  "  --vault DIR         the vault folder (required)\n"
                                  "  --format text|json  output format (default text)\n";

} // namespace

const std::vector<VaultSubcommand>& VaultSubcommands() {
  static const std::vector<VaultSubcommand> table = {
      {"verify", "", "check the rows against the stored files and back",
       "Every row of the index (revisions and previews) names a stored file that exists and\n"
       "whose bytes hash to its name; every stored file is named by a row. Prints what is\n"
       "damaged, missing or left over, then a summary. Exit 1 when anything is wrong.\n",
       0, 0, &RunVaultVerify},
      {"gc", "[--dry-run]", "remove stored files that no row names",
       "Removes the stored files that no row of the index names: what a run that died between\n"
       "storing and committing left behind. The vault is held meanwhile, as a check-in holds\n"
       "it, so no file that a check-in is about to name is ever removed. Prints each file.\n"
       "\n"
       "  --dry-run           only list what would be removed\n",
       0, 0, &RunVaultGc},
      {"export", "FILE.tar", "write the whole vault into one tar archive",
       "Writes the index (index.json: every row) and every stored file (store/ab/<hash>, the\n"
       "bytes as checked in, each checked against its name as it is read) into one tar file.\n",
       1, 1, &RunVaultExport},
      {"import", "FILE.tar", "read an archive of vorpdi vault export into a new vault",
       "Reads an archive written by vorpdi vault export into the vault folder (made when\n"
       "missing; its index must hold no item yet), in one change: every stored file is\n"
       "checked against its name and every row must name a stored file of the archive, else\n"
       "nothing is imported.\n",
       1, 1, &RunVaultImport},
  };
  return table;
}

const VaultSubcommand* FindVaultSubcommand(const std::string& name) {
  for (const VaultSubcommand& subcommand : VaultSubcommands())
    if (name == subcommand.name) return &subcommand;
  return nullptr;
}

std::string VaultHelpText(const std::string& name) {
  if (const VaultSubcommand* subcommand = FindVaultSubcommand(name)) {
    std::string usage = std::string("usage: vorpdi vault ") + subcommand->name + " --vault DIR";
    if (*subcommand->usage) usage += std::string(" ") + subcommand->usage;
    return usage + "\n\n" + subcommand->help + "\n" + kVaultOptions;
  }
  std::string text = "usage: vorpdi vault SUBCOMMAND --vault DIR [options] [ARGS]\n"
                     "\n"
                     "Works on a vault as a whole (docs/vault.md).\n"
                     "\n"
                     "subcommands:\n";
  for (const VaultSubcommand& subcommand : VaultSubcommands()) {
    std::string head = std::string("  ") + subcommand.name;
    if (*subcommand.usage) head += std::string(" ") + subcommand.usage;
    text += head + std::string(head.size() < 22 ? 22 - head.size() : 1, ' ') + subcommand.summary +
            "\n";
  }
  return text + "\n  vorpdi vault SUBCOMMAND --help   help of a subcommand\n\n" + kVaultOptions;
}

int RunVault(const Options& options) {
  const VaultSubcommand* subcommand = FindVaultSubcommand(options.subcommand);
  if (!subcommand) {
    std::cerr << "vorpdi vault: unknown subcommand '" << options.subcommand << "'\n";
    return kExitUsage;
  }
  return subcommand->run(options);
}
