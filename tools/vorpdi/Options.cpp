#include "Options.h"

#include "Vault.h"

#include <charconv>
#include <cstring>

namespace {

bool IsCommand(const std::string& word) {
  return word == "tree" || word == "items" || word == "unloadable" || word == "bom" ||
         word == "preview" || word == "save" || word == "replace" || word == "status" ||
         word == "insert" || IsPdmCommand(word);
}

// A document file, as opposed to a report file named after --perf.
bool LooksLikeDocument(const std::string& word) {
  std::size_t dot = word.rfind('.');
  if (dot == std::string::npos) return false;
  return word.compare(dot, 4, ".vor") == 0;
}

bool ParseOnOff(const std::string& option, const std::string& value, bool& out,
                std::string& error) {
  if (value == "on") {
    out = true;
    return true;
  }
  if (value == "off") {
    out = false;
    return true;
  }
  error = option + ": expected on or off, got '" + value + "'";
  return false;
}

// The output formats each command writes.
bool CheckFormat(const Options& options, std::string& error) {
  const OutputFormat format = options.format;
  bool bom = options.command == "bom";
  bool fits = bom ? format == OutputFormat::Text || format == OutputFormat::CycloneDx ||
                        format == OutputFormat::Csv
                  : format == OutputFormat::Text || format == OutputFormat::Json ||
                        (format == OutputFormat::Dot && options.command == "tree");
  if (fits) return true;
  error = options.command + ": --format: expected " +
          (bom                         ? "text, cyclonedx or csv"
           : options.command == "tree" ? "text, json or dot"
                                       : "text or json");
  return false;
}

// Options that only one command reads; given to another command they would be
// silently ignored, so they are refused. (Options every session command reads,
// and those parsed only after their command, are not listed.)
bool CheckCommandOptions(const Options& options, const std::vector<std::string>& given,
                         std::string& error) {
  static const std::pair<const char*, const char*> kOwners[] = {{"--depth", "tree"},
                                                                {"--positions", "tree"},
                                                                {"--shared", "tree"},
                                                                {"--max-items", "tree"},
                                                                {"--flatten", "bom"},
                                                                {"--propagate", "checkout"},
                                                                {"--discard-changes", "checkout"},
                                                                {"--select", "items"}};
  for (const std::string& option : given)
    for (const auto& [name, owner] : kOwners)
      if (option == name && options.command != owner) {
        error = option + " is an option of the " + owner + " command";
        return false;
      }
  return true;
}

} // namespace

bool IsPdmCommand(const std::string& command) {
  return command == "checkin" || command == "checkout" || command == "undo-checkout" ||
         command == "revise" || command == "release" || command == "replace-rev" ||
         command == "log" || command == "vault";
}

bool ParseOptions(int argc, char** argv, Options& options, std::string& error) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::vector<std::string> given; // the options named, for the per-command check
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string arg = args[i];
    std::string value;
    bool hasInlineValue = false;
    if (arg.rfind("--", 0) == 0) {
      std::size_t eq = arg.find('=');
      if (eq != std::string::npos) {
        value = arg.substr(eq + 1);
        arg = arg.substr(0, eq);
        hasInlineValue = true;
      }
      given.push_back(arg);
    }
    auto next = [&](std::string& out) {
      if (hasInlineValue) {
        out = value;
        return true;
      }
      if (i + 1 >= args.size()) {
        error = arg + ": missing value";
        return false;
      }
      out = args[++i];
      return true;
    };

    if (arg == "--help" || arg == "-h") {
      options.help = true;
    } else if (arg == "--version") {
      options.command = "version";
    } else if (arg == "--format" && options.command == "preview") {
      if (!next(options.previewFormat)) return false;
    } else if (arg == "--descriptor" && options.command == "preview") {
      options.descriptor = true;
    } else if (arg == "--dry-run" && options.command == "vault" && options.subcommand == "gc") {
      options.dryRun = true;
    } else if ((arg == "--dry-run" || arg == "--bunch" || arg == "--force") &&
               options.command == "replace") {
      (arg == "--dry-run" ? options.dryRun
       : arg == "--bunch" ? options.bunch
                          : options.force) = true;
    } else if (arg == "--format") {
      if (!next(value)) return false;
      if (value == "text")
        options.format = OutputFormat::Text;
      else if (value == "json")
        options.format = OutputFormat::Json;
      else if (value == "dot")
        options.format = OutputFormat::Dot;
      else if (value == "cyclonedx")
        options.format = OutputFormat::CycloneDx;
      else if (value == "csv")
        options.format = OutputFormat::Csv;
      else {
        error = "--format: expected text, json, dot, cyclonedx or csv, got '" + value + "'";
        return false;
      }
    } else if (arg == "--components" || arg == "--sheets") {
      if (!next(value)) return false;
      if (!ParseOnOff(arg, value, arg == "--components" ? options.components : options.sheets,
                      error))
        return false;
    } else if (arg == "--depth") {
      if (!next(value)) return false;
      int depth = 0;
      auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), depth);
      if (ec != std::errc() || end != value.data() + value.size() || depth < 0) {
        error = "--depth: expected a number of levels (0 or more), got '" + value + "'";
        return false;
      }
      options.depth = depth;
    } else if (arg == "--preview-ext" && options.command == "status") {
      if (!next(value)) return false;
      options.previewExtensions.clear();
      std::size_t start = 0;
      while (start <= value.size()) {
        std::size_t comma = value.find(',', start);
        if (comma == std::string::npos) comma = value.size();
        std::string extension = value.substr(start, comma - start);
        if (extension.empty() || extension.find_first_of("/\\.") != std::string::npos) {
          error = "--preview-ext: expected extensions separated by commas (png,cgr), got '" +
                  value + "'";
          return false;
        }
        options.previewExtensions.push_back(extension);
        start = comma + 1;
      }
    } else if (arg == "--wait" && options.command == "status") {
      options.wait = true;
    } else if (arg == "--propagate") {
      options.propagate = true;
    } else if (arg == "--discard-changes") {
      options.discardChanges = true;
    } else if (arg == "--flatten") {
      options.flatten = true;
    } else if (arg == "--max-items") {
      if (!next(value)) return false;
      long long count = 0;
      auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), count);
      if (ec != std::errc() || end != value.data() + value.size() || count < 1) {
        error = "--max-items: expected a number of items (1 or more), got '" + value + "'";
        return false;
      }
      options.maxItems = count;
    } else if (arg == "--shared") {
      options.shared = true;
    } else if (arg == "--positions") {
      options.positions = true;
    } else if (arg == "--perf") {
      options.perf = true;
      if (hasInlineValue) {
        options.perfFile = value;
      } else if (i + 1 < args.size() && args[i + 1].rfind("-", 0) != 0 &&
                 !LooksLikeDocument(args[i + 1]) && !IsCommand(args[i + 1]) &&
                 !options.command.empty()) {
        options.perfFile = args[++i];
      }
    } else if (arg == "--vault") {
      if (!next(options.vault)) return false;
    } else if (arg == "--reffiles") {
      if (!next(options.reffiles)) return false;
    } else if (arg == "--into" && options.command == "insert") {
      if (!next(options.into)) return false;
    } else if (arg == "--save" && options.command == "insert") {
      options.save = true;
    } else if (arg == "--select") {
      if (!next(value)) return false;
      options.select.push_back(value);
    } else if (arg == "--modified" || arg == "--locked") {
      if (!next(value)) return false;
      if (value.empty()) {
        error = arg + ": expected a document file";
        return false;
      }
      (arg == "--modified" ? options.modified : options.locked).push_back(value);
    } else if (arg == "--dry-run" || arg == "--all") {
      (arg == "--dry-run" ? options.dryRun : options.all) = true;
    } else if (arg == "--rename") {
      if (!next(value)) return false;
      std::size_t eq = value.find('=');
      if (eq == std::string::npos || eq == 0 || eq + 1 == value.size()) {
        error = "--rename: expected OLD=NEW (two document files), got '" + value + "'";
        return false;
      }
      options.renames.emplace_back(value.substr(0, eq), value.substr(eq + 1));
    } else if (arg.rfind("-", 0) == 0 && arg.size() > 1) {
      error = "unknown option '" + arg + "'";
      return false;
    } else if (options.command.empty()) {
      if (!IsCommand(arg)) {
        error = "unknown command '" + arg +
                "' (expected tree, items, unloadable, bom, preview, save, status, replace, "
                "insert, checkin, checkout, undo-checkout, release, revise, replace-rev, log or "
                "vault)";
        return false;
      }
      options.command = arg;
    } else if (options.command == "vault" && options.subcommand.empty()) {
      if (!FindVaultSubcommand(arg)) {
        std::string names;
        for (const VaultSubcommand& subcommand : VaultSubcommands())
          names += (names.empty() ? "" : ", ") + std::string(subcommand.name);
        error = "vault: unknown subcommand '" + arg + "' (expected " + names + ")";
        return false;
      }
      options.subcommand = arg;
    } else {
      options.files.push_back(arg);
    }
  }
  if (options.help || options.command == "version") return true;
  if (options.command.empty()) {
    error = "no command given";
    return false;
  }
  if (options.command == "vault") {
    if (options.subcommand.empty()) {
      error = "vault: no subcommand given";
      return false;
    }
    const VaultSubcommand& subcommand = *FindVaultSubcommand(options.subcommand);
    const int count = static_cast<int>(options.files.size());
    if (count < subcommand.minArgs || count > subcommand.maxArgs) {
      error = "vault " + options.subcommand + ": expected " +
              (subcommand.maxArgs == 0 ? std::string("no argument")
                                       : std::string(*subcommand.usage ? subcommand.usage : "")) +
              ", got " + std::to_string(count) + (count == 1 ? " argument" : " arguments");
      return false;
    }
    if ((options.dryRun && options.subcommand != "gc") || options.all ||
        !options.renames.empty()) {
      error = std::string(options.dryRun ? "--dry-run is an option of vault gc and save"
                          : options.all  ? "--all is an option of the save command"
                                         : "--rename is an option of the save command");
      return false;
    }
    if (!CheckCommandOptions(options, given, error)) return false;
    return CheckFormat(options, error);
  }
  if (options.files.empty()) {
    error = options.command + ": no document file given";
    return false;
  }
  if (options.command == "insert" && options.into.empty()) {
    error = "insert: --into PRODUCT_FILE[:COMPONENT] is required";
    return false;
  }
  if (options.command == "preview" && options.previewFormat.empty()) {
    error = "preview: --format FORMAT is required";
    return false;
  }
  if (!CheckCommandOptions(options, given, error)) return false;
  if (options.command == "replace" && options.files.size() < 2) {
    error = "replace: expected the plan file, then the document files to open";
    return false;
  }
  if (((options.dryRun && options.command != "replace") || options.all ||
       !options.renames.empty()) &&
      options.command != "save") {
    error = std::string(options.dryRun ? "--dry-run"
                        : options.all  ? "--all"
                                       : "--rename") +
            " is an option of the save command";
    return false;
  }
  if ((options.command == "items" || options.command == "bom") && options.files.size() != 1) {
    error = options.command + ": expected exactly one document file";
    return false;
  }
  if (options.command == "replace-rev" && options.files.size() < 2) {
    error = "replace-rev: expected ITEM REV [PRODUCT...] (the part's file and a revision number)";
    return false;
  }
  if (options.command == "log" && options.files.size() != 1) {
    error = "log: expected exactly one item (a part number, a UUID or a file)";
    return false;
  }
  return CheckFormat(options, error);
}

// What every command that opens a session says of --modified and --locked.
constexpr const char kSessionStateNote[] =
    "\n"
    "--modified and --locked name a document of the session: one of the files given or a\n"
    "document they loaded (a component of a product). Each is applied once all files are\n"
    "open, edits first; a file that is not in the session is an error.\n";

std::string HelpText(const std::string& command, const std::string& subcommand) {
  if (command == "vault") return VaultHelpText(subcommand);
  if (command == "tree")
    return "usage: vorpdi tree [options] FILE...\n"
           "\n"
           "Opens the document files in a stand-in session and prints the PDM structure that the\n"
           "PDM side sees, walked inside one children-load scope.\n"
           "\n"
           "Each line shows the item's name (file, component or sheet), item type, class\n"
           "behaviour, short UUID and PDM state when the vault knows it; each child line starts\n"
           "with its link behaviour, instance name and quantity. An item met again on the same\n"
           "branch is printed once more, marked (cycle), and not walked again. A file that does\n"
           "not exist is marked (missing), a document the session did not load (not loaded).\n"
           "The output is written as the walk goes; a walk that reaches --max-items items\n"
           "stops with exit code 1.\n"
           "\n"
           "options:\n"
           "  --format text|json|dot  output format (default text; dot is for Graphviz)\n"
           "  --components on|off     components are items of their own (default on)\n"
           "  --sheets on|off         a drawing's children are its sheets (default on)\n"
           "  --depth N               walk at most N levels below each file\n"
           "  --positions             print each child's position (12 coefficients)\n"
           "  --shared                print a subtree reached again only once: later it is\n"
           "                          marked (see #N), N being the number after its first\n"
           "                          appearance\n"
           "  --max-items N           stop with an error after N items (default 1000000)\n"
           "  --perf [FILE]           measure the run and print the performance report, or\n"
           "                          append it to FILE (write --perf=FILE when FILE could be\n"
           "                          taken for a document)\n"
           "  --vault FILE|DIR        PDM states and names: a vault file for the stand-in PDM\n"
           "                          side, or a vault folder\n"
           "  --reffiles DIR          a folder with trellan/ClassBehaviors.txt, searched before\n"
           "                          the bundled reference files\n"
           "  --modified FILE         FILE carries unsaved edits (repeatable)\n"
           "  --locked FILE           FILE is locked by an editor (repeatable)\n" +
           std::string(kSessionStateNote);
  if (command == "items")
    return "usage: vorpdi items [options] FILE\n"
           "\n"
           "Prints every item of one document (the document, its components, its sheets) with\n"
           "its answers of the item interface.\n"
           "\n"
           "With --select, the document is shown in an editor, each PATH is selected after the\n"
           "other, and the command prints instead what the PDM engines take as the current item,\n"
           "the current items and the current documents. A PATH is the instance names from the\n"
           "root product (Crankshaft.1/Piston.2), or a sheet name of a drawing and optionally a\n"
           "view name (Sheet.1/Front); an empty PATH selects the root.\n"
           "\n"
           "options: --format text|json, --components on|off, --sheets on|off, --vault FILE,\n"
           "         --reffiles DIR, --perf [FILE], --modified FILE, --locked FILE,\n"
           "         --select PATH (repeatable)\n" +
           std::string(kSessionStateNote);
  if (command == "unloadable")
    return "usage: vorpdi unloadable [options] FILE...\n"
           "\n"
           "For each document: whether it is modified and whether it can be unloaded on its own;\n"
           "then for all of them as a bunch: the bunch test with each document's status and text.\n"
           "\n"
           "options:\n"
           "  --format text|json  output format (default text)\n"
           "  --modified FILE     FILE carries unsaved edits (repeatable): it is modified (status\n"
           "                      3) and the documents that point at it are dirty through links\n"
           "                      (status 2)\n"
           "  --locked FILE       FILE is locked by an editor (repeatable)\n"
           "  --vault FILE, --reffiles DIR, --perf [FILE]  as for tree\n" +
           std::string(kSessionStateNote);
  if (command == "save")
    return "usage: vorpdi save [--dry-run] [--rename OLD=NEW]... [--modified FILE]... [--all]\n"
           "                   [options] FILE...\n"
           "\n"
           "Saves documents in an order that respects their links: every document after the\n"
           "documents it points at, so that each records the new names of renamed documents.\n"
           "The given files are saved when they carry unsaved edits (--modified), or all of them\n"
           "with --all; each OLD of --rename is saved as NEW. Documents that point straight at a\n"
           "renamed one are saved too. Loops of links are broken first, preferably at a link\n"
           "from a part to a product.\n"
           "\n"
           "Without --dry-run the documents are saved (with a progress bar on a terminal), then\n"
           "the saved, renamed and failed documents are listed; the exit code is 1 when a\n"
           "document could not be saved. A save never leaves a file half written.\n"
           "\n"
           "options:\n"
           "  --dry-run           write nothing; print the analysis: each document with its\n"
           "                      position, marks (i stacked, s to save, r renamed), file and the\n"
           "                      positions it points at; the links removed to break loops; the\n"
           "                      renamed documents saved first; the save order\n"
           "  --rename OLD=NEW    save the document OLD (a document of the session) as NEW, a\n"
           "                      new file of the same type in an existing folder (repeatable)\n"
           "  --all               save every given file, modified or not\n"
           "  --format text|json  output format (default text)\n"
           "  --modified FILE     FILE carries unsaved edits (repeatable)\n"
           "  --locked FILE, --vault FILE, --reffiles DIR, --perf [FILE]  as for tree\n" +
           std::string(kSessionStateNote);
  if (command == "bom")
    return "usage: vorpdi bom [--format text|cyclonedx|csv] [--flatten] [options] FILE\n"
           "\n"
           "Writes the product structure of one document as a bill of materials: one component\n"
           "per distinct document (part number, file, type, UUID, PDM state where the vault\n"
           "knows it) and, for each parent, the documents it places with their quantities.\n"
           "\n"
           "options:\n"
           "  --format text|cyclonedx|csv  text (default), CycloneDX 1.5 JSON, or CSV with one\n"
           "                               row per parent-child pair\n"
           "  --flatten                    the parts under the root with their quantities\n"
           "                               multiplied through the sub-assemblies\n"
           "  --vault FILE, --reffiles DIR, --perf [FILE], --modified FILE, --locked FILE\n" +
           std::string(kSessionStateNote);
  if (command == "insert")
    return "usage: vorpdi insert --into PRODUCT_FILE[:COMPONENT] [--save] [options] FILE...\n"
           "\n"
           "Inserts each FILE as a new component under the root product of PRODUCT_FILE (or\n"
           "under its component COMPONENT), the way the Insert Component command does, and\n"
           "prints the new instances and every dialog the insertion showed. Part and product\n"
           "documents are placed as they are; the other accepted types (STEP, IGES, STL, ...)\n"
           "through a component of the product linked to the file. With --save the product\n"
           "document is saved (atomically) afterwards. Exit 1 when a file could not be\n"
           "inserted; the message gives the dialog's text as the reason.\n"
           "\n"
           "options: --format text|json, --save, --vault FILE, --reffiles DIR, --perf [FILE],\n"
           "         --modified FILE, --locked FILE\n" +
           std::string(kSessionStateNote);
  if (command == "preview")
    return "usage: vorpdi preview --format FORMAT [--descriptor] [options] FILE...\n"
           "\n"
           "Writes the preview or exchange file of each document next to it, named after the\n"
           "document's file with \".\" and the format appended, and prints each file written.\n"
           "Formats: png, jpg, bmp, tif (756 x 506 pictures), cgr, hcg, hsf, wrl, 3dmap\n"
           "(visualisation files), cgm, pdf (drawings: CGM of the current sheet, a PDF per\n"
           "sheet), VORPSLayout (the layout of a product) and the formats the host saves to.\n"
           "Drawings go through the host's save (one PDF of every sheet) unless the environment\n"
           "sets BRASK_FENWICK_CGM_WVAB=NO; docs/previews.md has the details.\n"
           "\n"
           "options:\n"
           "  --format FORMAT   the format (letters and digits)\n"
           "  --descriptor      work on each file's descriptor, as for a file the PDM side\n"
           "                    knows only by its path\n"
           "  --vault FILE, --reffiles DIR, --perf [FILE], --modified FILE, --locked FILE\n" +
           std::string(kSessionStateNote);
  const std::string vaultOptions =
      "options: --vault DIR (required: the vault folder; a vault file X.json is imported\n"
      "         into the folder X beside it), --format text|json, --reffiles DIR, --perf [FILE],\n"
      "         --modified FILE, --locked FILE\n" +
      std::string(kSessionStateNote);
  if (command == "checkin")
    return std::string(
               "usage: vorpdi checkin --vault DIR [options] FILE...\n"
               "\n"
               "Checks each file in with what it points at: the documents with unsaved\n"
               "changes (see --modified) are saved in the order of their links; every file\n"
               "that is new to the vault, saved or changed becomes the next revision of its\n"
               "item, with a PNG preview of each document and a PDF of each drawing sheet\n"
               "(made again only when out of date); unchanged ones are skipped. Items end\n"
               "checked in, their files read-only. Refused as a whole when one of the files\n"
               "may not be checked in (what must be saved must be checked out).\n"
               "\n") +
           vaultOptions;
  if (command == "checkout")
    return std::string(
               "usage: vorpdi checkout --vault DIR [options] FILE...\n"
               "\n"
               "Checks the items of the files out for the user (VOR_USER, else USER): the\n"
               "latest revision is copied into the workspace when the file there differs,\n"
               "and the file becomes writable. A file whose bytes are not those of the\n"
               "revision it holds is refused, nothing changed, unless --discard-changes.\n"
               "\n"
               "  --propagate        also check out every checked-in file they point at\n"
               "  --discard-changes  go over changed files (each said in a \"discarded\" line)\n") +
           vaultOptions;
  if (command == "undo-checkout")
    return std::string("usage: vorpdi undo-checkout --vault DIR [options] FILE...\n"
                       "\n"
                       "Drops the check-out of each file's item and puts its latest revision back\n"
                       "into the workspace; the file becomes read-only again.\n"
                       "\n") +
           vaultOptions;
  if (command == "release")
    return std::string(
               "usage: vorpdi release --vault DIR [options] FILE...\n"
               "\n"
               "Releases checked-in items (PDM state 3): they can no longer be checked out;\n"
               "vorpdi revise opens a new revision of them.\n"
               "\n") +
           vaultOptions;
  if (command == "revise")
    return std::string("usage: vorpdi revise --vault DIR [options] FILE...\n"
                       "\n"
                       "Opens a new revision of released items: they are checked out again and\n"
                       "their next check-in makes the next revision.\n"
                       "\n") +
           vaultOptions;
  if (command == "replace-rev")
    return std::string(
               "usage: vorpdi replace-rev --vault DIR [options] ITEM REV [PRODUCT...]\n"
               "\n"
               "Replaces the part ITEM (a part number, a UUID or a workspace file) by its\n"
               "revision REV in the products that place it: the revision is copied beside\n"
               "its file (piston.vorpart, revision 1: piston-rev1.vorpart, read-only), the\n"
               "loaded documents that point at the part are re-routed to it through the\n"
               "unload/reload plan, and saved. The products must be checked out.\n"
               "PRODUCT...: more files to open (the products, when ITEM does not load them\n"
               "itself).\n"
               "\n") +
           vaultOptions;
  if (command == "log")
    return std::string("usage: vorpdi log --vault DIR [options] ITEM\n"
                       "\n"
                       "The revision history of an item, newest first. ITEM is a part number, a\n"
                       "UUID or a workspace file.\n"
                       "\n") +
           vaultOptions;
  if (command == "status")
    return "usage: vorpdi status [--format text|json] [--preview-ext png,cgr,...] [--modified "
           "FILE]...\n"
           "                     [--locked FILE]... [--wait] FILE...\n"
           "\n"
           "For every document of the session (the files given and what they loaded): its dirty\n"
           "status (0 not modified, 1 modified by synchronisation, 2 dirty through links, 3\n"
           "modified) with both answers (dirty: status 3; dirty for save: any status but 0), its\n"
           "mapping-dirty flag, its synchronisation with the disk (0 not checked, 1 in step, 2\n"
           "changed on disk, 3 file missing), the minimal version needed to read it (internal\n"
           "and release name) and, for products, whether the preview files beside it (the file\n"
           "name + \".\" + each extension) are older than the files of its components: the\n"
           "direct components, then the whole structure with the products found out of date and\n"
           "up to date. The report window's messages (synchronisation problems) follow on\n"
           "stderr, as the host shows them at idle time.\n"
           "\n"
           "options:\n"
           "  --format text|json      output format (default text)\n"
           "  --preview-ext LIST      preview extensions, separated by commas (default png,cgr)\n"
           "  --modified FILE         FILE carries unsaved edits (repeatable)\n"
           "  --locked FILE           FILE is locked by an editor (repeatable)\n"
           "  --wait                  once the session is set up, print \"vorpdi status: session\n"
           "                          open\" on stderr and wait for a line on stdin before the\n"
           "                          checks, so that files can change behind the open session\n"
           "  --vault FILE, --reffiles DIR, --perf [FILE]  as for tree\n"
           "\n"
           "exit codes: 0 the checks ran (problems found are not failures), 1 a document cannot\n"
           "be opened or a check met an internal error, 2 usage error\n" +
           std::string(kSessionStateNote);
  if (command == "replace")
    return "usage: vorpdi replace PLAN.json [--dry-run] [--bunch] [--force] [options] FILE...\n"
           "\n"
           "Opens the document files and carries out the PDM file operation of the plan, as a\n"
           "PDM client does when files are replaced by other revisions, leave, or change their\n"
           "access rights: the replaced documents are unloaded, the files change on disk (new\n"
           "revisions copied atomically, leaving files removed, read-only bits set or cleared),\n"
           "the session is brought in line (links re-routed to the new files, editors reopened,\n"
           "access rights applied) and the re-routed documents are saved. Prints what was\n"
           "unloaded, changed, re-routed, closed and reopened, the paths to restore and the\n"
           "errors. Nothing changes on disk when the unload fails. The plan's format:\n"
           "docs/file-operations.md; its paths are relative to its folder and may not leave it.\n"
           "\n"
           "options:\n"
           "  --dry-run          only tell what would happen: nothing is unloaded or changed\n"
           "  --bunch            unload the replaced documents as a bunch\n"
           "  --force            unload them even when they are not unloadable\n"
           "  --format text|json output format (default text)\n"
           "  --modified FILE    FILE carries unsaved edits (repeatable)\n"
           "  --locked FILE      FILE is locked by an editor (repeatable)\n"
           "  --vault FILE, --reffiles DIR, --perf [FILE]  as for tree\n" +
           std::string(kSessionStateNote);
  return "usage: vorpdi COMMAND [options] FILE...\n"
         "\n"
         "Opens CAD document files in a stand-in session and shows what the PDM side sees.\n"
         "\n"
         "commands:\n"
         "  tree        the PDM structure of the files as a tree\n"
         "  items       every item of one document and its answers\n"
         "  unloadable  which documents can be unloaded, singly and as a bunch\n"
         "  bom         the bill of materials of a product (text, CycloneDX, CSV)\n"
         "  preview     writes previews and exports of documents (pictures, PDF, CGM, ...)\n"
         "  save        save documents in the order of their links (renames, dry run)\n"
         "  status      dirty status, versions, disk synchronisation and previews\n"
         "  replace     a PDM file operation from a plan: unload, change files, re-route\n"
         "  insert      inserts files as new components of a product\n"
         "  checkin     check files into the vault (--vault DIR) as new revisions\n"
         "  checkout    check items out of the vault\n"
         "  undo-checkout  drop check-outs, latest revisions back in the workspace\n"
         "  release     release checked-in items\n"
         "  revise      open a new revision of released items\n"
         "  replace-rev replace a part by another revision of it in its products\n"
         "  log         the revision history of an item\n"
         "  vault       work on a vault as a whole: verify, gc, export, import\n"
         "\n"
         "  vorpdi COMMAND --help   help of a command\n"
         "  vorpdi --version        the version\n"
         "\n"
         "exit codes: 0 success, 1 the job failed, 2 usage error\n";
}
