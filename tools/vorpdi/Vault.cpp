/*
 * Drives the vault command from one static table: the row found by name supplies both the function
 * to run and the help text. RunVault looks up the row and hands the options over unchanged, and
 * VaultHelpText builds either the page of one row or the list of them all. A new row therefore
 * shows up in dispatch and help without further code here.
 */
#include "Vault.h"

#include "Queries.h"
#include "VaultMaintenance.h"
#include "VaultServer.h"

#include <iostream>

namespace {

// Closes the general help and the page of each subcommand that works on --vault; a row with
// ownVaults set gets a shorter block without the --vault entry.
const char* const kVaultOptions = "options:\n"
                                  "  --vault DIR|URI     the vault folder, or a server's\n"
                                  "                      postgresql://USER@HOST:PORT/DB (required;\n"
                                  "                      docs/team-vault.md)\n"
                                  "  --format text|json  output format (default text)\n";

} // namespace

const std::vector<VaultSubcommand>& VaultSubcommands() {
  // Built on the first call and kept until the program ends, so the row pointers given out by
  // FindVaultSubcommand stay valid. The values of a row follow the member order of
  // VaultSubcommand: the two numbers are minArgs and maxArgs, and a row that stops after the
  // function leaves ownVaults false.
  static const std::vector<VaultSubcommand> table = {
      {"list",
       "[--state S] [--holder U] [--type T] [--match TEXT] [--sort KEY] [--limit N] [--offset N]",
       "the items: part number, type, state, holder, latest revision",
       "The items of the vault: part number, type, state, holder, latest revision, its time and\n"
       "file. --state: new, checked-in, checked-out, released, frozen (or 0-4); --holder: who\n"
       "holds them checked out; --type: the file type (VORPart, ...); --match: a part of the\n"
       "part number or of the file name, in any case. Sorted by part number unless --sort says\n"
       "otherwise (time: the newest first); --limit and --offset give a page, and the total\n"
       "is shown. --sort: part, time, state, type or id. docs/pdm-queries.md.\n",
       0, 0, &RunVaultList},
      {"show", "ITEM", "one item with its files, revisions and previews",
       "One item (a part number, a UUID or a workspace file): its fields, its workspace files\n"
       "and its revisions, newest first, each with its previews.\n",
       1, 1, &RunVaultShow},
      {"log", "[--since TIME] [--user U] [--limit N]", "the operations done, newest first",
       "The operations done on the vault, newest first: check-in, save, check-out, undo\n"
       "check-out, release, revise, replace revision. --since: a UTC time\n"
       "YYYY-MM-DD[ HH:MM[:SS]]. The log is written as it is read.\n",
       0, 0, &RunVaultLog},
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
      {"copy", "--from VAULT --to VAULT",
       "copy a whole vault into an empty one (a folder, a server)",
       "Copies every item, revision, preview, workspace file and setting of the vault --from\n"
       "into the vault --to, which must hold no item yet (a folder is made when missing, a\n"
       "server's database gets its tables): from a folder to a server, back, or between two\n"
       "of a kind. Every stored file is read (checked against its name), written, and read\n"
       "back from the copy and checked again, in one change of the copy: on any failure the\n"
       "copy is left as it was. A VAULT is a folder or postgresql://USER@HOST:PORT/DB.\n",
       0, 0, &RunVaultCopy, true},
      {"upgrade", "", "bring a server vault's tables to this tool's schema",
       "Brings the tables of a server vault to the schema this tool reads, in one change\n"
       "(makes them in a database without a vault). Run it as the role that owns the\n"
       "database's tables: the tool's everyday role may not change them\n"
       "(docs/team-vault.md). A vault folder's index is brought up to date when it is\n"
       "opened: for one, this says which schema it has.\n",
       0, 0, &RunVaultUpgrade},
  };
  return table;
}

// An exact, case-sensitive search through the rows in order. No row has an empty name, so an empty
// name gives null, which VaultHelpText relies on.
const VaultSubcommand* FindVaultSubcommand(const std::string& name) {
  for (const VaultSubcommand& subcommand : VaultSubcommands())
    if (name == subcommand.name) return &subcommand;
  return nullptr;
}

std::string VaultHelpText(const std::string& name) {
  // An unknown name falls through to the general help just as an empty one does; no error is
  // raised here.
  if (const VaultSubcommand* subcommand = FindVaultSubcommand(name)) {
    // For gc this gives "usage: vorpdi vault gc --vault DIR|URI [--dry-run]"; for copy, which has
    // ownVaults set, "usage: vorpdi vault copy --from VAULT --to VAULT".
    std::string usage = std::string("usage: vorpdi vault ") + subcommand->name +
                        (subcommand->ownVaults ? "" : " --vault DIR|URI");
    // The usage is an empty string, not null, for a subcommand without arguments such as verify,
    // so its first character is tested. This avoids a trailing space.
    if (*subcommand->usage) usage += std::string(" ") + subcommand->usage;
    return usage + "\n\n" + subcommand->help + "\n" +
           (subcommand->ownVaults ? "options:\n  --format text|json  output format (default text)\n"
                                  : kVaultOptions);
  }
  std::string text = "usage: vorpdi vault SUBCOMMAND --vault DIR|URI [options] [ARGS]\n"
                     "\n"
                     "Works on a vault as a whole (docs/vault.md; a server's: docs/team-vault.md).\n"
                     "\n"
                     "subcommands:\n";
  for (const VaultSubcommand& subcommand : VaultSubcommands()) {
    std::string head = std::string("  ") + subcommand.name;
    if (*subcommand.usage) head += std::string(" ") + subcommand.usage;
    // Pads the head to 22 columns so that the summaries line up: "  gc [--dry-run]" has 16
    // characters and gets 6 spaces. A head of 22 or more, such as that of list, gets a single
    // space; the size test also keeps the unsigned subtraction from wrapping round.
    text += head + std::string(head.size() < 22 ? 22 - head.size() : 1, ' ') + subcommand.summary +
            "\n";
  }
  return text + "\n  vorpdi vault SUBCOMMAND --help   help of a subcommand\n\n" + kVaultOptions;
}

// The argument counts of the row are not looked at here, so they must hold before the call: export
// and import take the first entry of options.files without testing for one.
int RunVault(const Options& options) {
  const VaultSubcommand* subcommand = FindVaultSubcommand(options.subcommand);
  // An unknown name, or an empty one, ends as a usage error before any session is started.
  if (!subcommand) {
    std::cerr << "vorpdi vault: unknown subcommand '" << options.subcommand << "'\n";
    return kExitUsage;
  }
  // The exit code of the subcommand is passed on as it is.
  return subcommand->run(options);
}
