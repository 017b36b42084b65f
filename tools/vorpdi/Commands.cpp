/*
 * Holds one table that describes each command of vorpdi: its handler, the options and formats it
 * takes, what it requires and its operands. Dispatch, the test for vault commands and the JSON
 * description of the command line all read this table, so a command added to it appears in all
 * three. The table is built on first use and stays unchanged until the program ends. A handler
 * gets the options as they were parsed, and its return value becomes the result of the dispatch.
 */
#include "Commands.h"

#include "Bom.h"
#include "Checkin.h"
#include "Checkout.h"
#include "Insert.h"
#include "Items.h"
#include "Log.h"
#include "Preview.h"
#include "Queries.h"
#include "Release.h"
#include "Replace.h"
#include "ReplaceRev.h"
#include "Revise.h"
#include "Save.h"
#include "Serve.h"
#include "Status.h"
#include "TreeCommand.h"
#include "UndoCheckout.h"
#include "Unloadable.h"
#include "Vault.h"

#include "Output.h"

#include <initializer_list>
#include <iostream>

namespace {

// The options of every command that opens documents in a session.
const std::initializer_list<const char*> kSession = {
    "--vault", "--reffiles", "--perf", "--modified", "--locked", "--components", "--sheets"};
// The commands that work on a vault through the engine LUMEngine.
const std::initializer_list<const char*> kVault = {"--vault",    "--reffiles",    "--perf",
                                                   "--modified", "--locked",      "--components",
                                                   "--sheets",   "--no-progress", "--quiet"};

// Puts the command's own options first and the common ones after them, and this order is kept in
// the JSON help. Duplicates are not removed, so an option already in the common list must not be
// repeated in the own list: tree adds --no-progress because kSession lacks it, while the kVault
// commands already have it.
std::vector<const char*> With(std::initializer_list<const char*> common,
                              std::initializer_list<const char*> own) {
  std::vector<const char*> all(own);
  all.insert(all.end(), common.begin(), common.end());
  return all;
}

// Entries are filled by position: name, summary, handler, options, formats, required options,
// operands. Options and formats are both lists of strings, so swapping them would still compile. A
// required option is written with its argument, as in "--vault DIR", while the options list holds
// the bare name; code that compares the two has to allow for that.
std::vector<CommandSpec> MakeTable() {
  const std::vector<const char*> textJson = {"text", "json"};
  return {
      {"tree",
       "the PDM structure of the files as a tree",
       RunTree,
       With(kSession,
            {"--format", "--depth", "--shared", "--max-items", "--positions", "--no-progress"}),
       {"text", "json", "dot"},
       {},
       "FILE..."},
      {"items",
       "every item of one document and its answers",
       RunItems,
       With(kSession, {"--format", "--select"}),
       textJson,
       {},
       "FILE"},
      {"unloadable",
       "which documents can be unloaded, singly and as a bunch",
       RunUnloadable,
       With(kSession, {"--format"}),
       textJson,
       {},
       "FILE..."},
      {"bom",
       "the bill of materials of a product (text, JSON, CycloneDX, CSV)",
       RunBom,
       With(kSession, {"--format", "--flatten", "--spreadsheet-safe", "--levels"}),
       {"text", "json", "cyclonedx", "csv"},
       {},
       "FILE"},
      {"preview",
       "writes previews and exports of documents (pictures, PDF, CGM, ...)",
       RunPreview,
       With(kSession, {"--type", "--format", "--descriptor"}),
       textJson,
       {"--type TYPE"},
       "FILE..."},
      {"save",
       "save documents in the order of their links (renames, dry run)",
       RunSave,
       With(kSession, {"--format", "--dry-run", "--rename", "--all", "--no-progress"}),
       textJson,
       {},
       "FILE..."},
      {"status",
       "dirty status, versions, disk synchronisation and previews",
       RunStatus,
       With(kSession, {"--format", "--preview-ext", "--wait"}),
       textJson,
       {},
       "FILE..."},
      {"replace",
       "a PDM file operation from a plan: unload, change files, re-route",
       RunReplace,
       With(kSession, {"--format", "--dry-run", "--bunch", "--force"}),
       textJson,
       {},
       "PLAN.json FILE..."},
      {"insert",
       "inserts files as new components of a product",
       RunInsert,
       With(kSession, {"--format", "--into", "--save"}),
       textJson,
       {"--into PRODUCT_FILE[:COMPONENT]"},
       "FILE..."},
      {"checkin",
       "check files into the vault (--vault DIR) as new revisions",
       RunCheckin,
       With(kVault, {"--format", "--require-previews"}),
       textJson,
       {"--vault DIR"},
       "FILE..."},
      {"checkout",
       "check items out of the vault",
       RunCheckout,
       With(kVault, {"--format", "--propagate", "--discard-changes"}),
       textJson,
       {"--vault DIR"},
       "FILE..."},
      {"undo-checkout",
       "drop check-outs, latest revisions back in the workspace",
       RunUndoCheckout,
       With(kVault, {"--format"}),
       textJson,
       {"--vault DIR"},
       "FILE..."},
      {"release",
       "release checked-in items",
       RunRelease,
       With(kVault, {"--format"}),
       textJson,
       {"--vault DIR"},
       "FILE..."},
      {"revise",
       "open a new revision of released items",
       RunRevise,
       With(kVault, {"--format"}),
       textJson,
       {"--vault DIR"},
       "FILE..."},
      {"replace-rev",
       "replace a part by another revision of it in its products",
       RunReplaceRev,
       With(kVault, {"--format"}),
       textJson,
       {"--vault DIR"},
       "ITEM REV [PRODUCT...]"},
      {"log",
       "the revision history of an item",
       RunLog,
       {"--format", "--vault", "--reffiles", "--perf"},
       textJson,
       {"--vault DIR"},
       "ITEM"},
      {"vault",
       "a vault as a whole: list, show, log, verify, gc, export, import, copy, upgrade",
       RunVault,
       {"--format", "--vault", "--dry-run", "--from", "--to", "--state", "--holder", "--type",
        "--match", "--sort", "--limit", "--offset", "--since", "--user"},
       textJson,
       {"--vault DIR"},
       "SUBCOMMAND [ARGS]"},
      {"where-used",
       "the documents that place or link an item, in the vault or the documents given",
       RunWhereUsed,
       With(kSession, {"--format", "--depth", "--all", "--revision"}),
       textJson,
       {},
       "ITEM|FILE [DOCUMENT...]"},
      {"diff",
       "the differences of two files or stored revisions (ITEM@REV)",
       RunDiff,
       {"--format", "--vault", "--depth", "--reffiles", "--perf"},
       textJson,
       {},
       "A B"},
      {"serve",
       "the vault in a browser, and its JSON interface",
       RunServe,
       {"--vault", "--listen", "--token-file", "--threads"},
       {},
       {"--vault DIR"},
       ""},
  };
}

} // namespace

// The local static is built once, on the first call, and is never changed afterwards. That keeps
// the pointers handed out by FindCommand valid for the rest of the run.
const std::vector<CommandSpec>& CommandTable() {
  static const std::vector<CommandSpec> table = MakeTable();
  return table;
}

// The name must match exactly, including case; there are no abbreviations. The result points into
// the table and must not be freed; it is null for an unknown name.
const CommandSpec* FindCommand(const std::string& name) {
  for (const CommandSpec& command : CommandTable())
    if (name == command.name) return &command;
  return nullptr;
}

// True for a command that cannot run without a vault, such as checkin, log or serve. Merely
// accepting --vault is not enough: tree and where-used list it among their options but do not
// require it, so they give false, as does an unknown name.
bool IsPdmCommand(const std::string& command) {
  const CommandSpec* found = FindCommand(command);
  if (!found) return false;
  // The entry is "--vault DIR" and not the bare option, hence the comparison by prefix. The copy
  // into a std::string is what provides starts_with.
  for (const std::string option : found->required)
    if (option.starts_with("--vault")) return true;
  return false;
}

// Describes the whole command line as JSON, from the same tables the program itself uses. The
// ordered JSON type keeps members in the order they are assigned here, so moving a line changes
// the output.
nlohmann::ordered_json CommandTableJson() {
  // Indexed by the numeric value of an option's value kind, so the names must stay in the order of
  // that enumeration. A new kind needs a name here as well, otherwise the lookup below would read
  // past the end.
  static const char* const kValues[] = {"none",    "word",           "file",
                                        "folder",  "file-or-folder", "optional-file",
                                        "formats", "preview-types"};
  nlohmann::ordered_json out = JsonEnvelope();
  out["command"] = "help";
  out["version"] = VORPDI_VERSION;
  out["commands"] = nlohmann::ordered_json::array();
  for (const CommandSpec& command : CommandTable()) {
    nlohmann::ordered_json json;
    json["name"] = command.name;
    json["summary"] = command.summary;
    json["operands"] = command.operands;
    json["options"] = nlohmann::ordered_json::array();
    for (const char* option : command.options)
      json["options"].push_back(option);
    // Created as an array before anything is added, so that a command without formats, such as
    // serve, gives [] and not null. The other lists here are started the same way.
    json["formats"] = nlohmann::ordered_json::array();
    for (const char* format : command.formats)
      json["formats"].push_back(format);
    json["required"] = nlohmann::ordered_json::array();
    for (const char* required : command.required)
      json["required"].push_back(required);
    // Only vault has subcommands; for other commands the member is left out altogether, so a
    // reader of the JSON must not expect it.
    if (std::string(command.name) == "vault") {
      json["subcommands"] = nlohmann::ordered_json::array();
      for (const VaultSubcommand& subcommand : VaultSubcommands())
        json["subcommands"].push_back({{"name", subcommand.name},
                                       {"usage", subcommand.usage},
                                       {"summary", subcommand.summary}});
    }
    out["commands"].push_back(std::move(json));
  }
  out["options"] = nlohmann::ordered_json::array();
  for (const OptionSpec& option : OptionTable())
    out["options"].push_back({{"name", option.name},
                              {"value", kValues[static_cast<int>(option.value)]},
                              {"argument", option.argument},
                              {"summary", option.summary}});
  out["previewTypes"] = nlohmann::ordered_json::array();
  for (const char* type : PreviewTypes())
    out["previewTypes"].push_back(type);
  return out;
}

// Neither required options nor formats are checked here; the handler is called with whatever it is
// given. The table has no entry for help, so that name would also end in the usage error below.
int RunCommand(const Options& options) {
  if (const CommandSpec* command = FindCommand(options.command)) return command->run(options);
  std::cerr << "vorpdi: unknown command '" << options.command << "'\n";
  return kExitUsage;
}
