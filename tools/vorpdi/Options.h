// Command line of vorpdi.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

enum class OutputFormat { Text, Json, Dot, CycloneDx, Csv };

struct Options {
  std::string command; // tree, items, unloadable, bom, preview, save, replace, checkin, ...
  std::string subcommand; // vault: verify, gc, export, import, ...
  std::vector<std::string> files;
  OutputFormat format = OutputFormat::Text;
  bool components = true; // expose components as items of their own
  bool sheets = true;     // expose drawing sheets
  int depth = -1;         // -1: no limit
  bool positions = false;
  bool shared = false;          // tree: a subtree reached again is printed once
  long long maxItems = 1000000; // tree: the node budget of the walk
  bool flatten = false;         // bom: quantities multiplied through sub-assemblies
  bool perf = false;
  std::string perfFile; // empty: print the report on stdout
  std::string vault;
  std::string reffiles;
  std::vector<std::string> select; // items: paths selected in an editor, in order
  // Session state set up after the files are opened: documents with unsaved
  // edits, documents locked by an editor.
  std::vector<std::string> modified, locked;
  // save, replace: write nothing, only show the analysis; save: save every given file, not
  // only the modified ones; documents saved under a new name (OLD, NEW).
  bool dryRun = false;
  bool all = false;
  std::vector<std::pair<std::string, std::string>> renames;
  bool help = false;
  bool propagate = false;      // checkout: what the files point at too
  bool discardChanges = false; // checkout: go over files that hold changes of their own
  bool bunch = false;          // replace: unload the replaced documents as a bunch
  bool force = false;          // replace: unload them even when not unloadable
  std::string previewFormat;   // preview: the format of the files to write
  bool descriptor = false;     // preview: through each file's descriptor
  std::string into;            // insert: PRODUCT_FILE[:COMPONENT] (files: what to insert)
  bool save = false;           // insert: save the product afterwards
  // status: the preview extensions; wait for a line on stdin before checking.
  std::vector<std::string> previewExtensions{"png", "cgr"};
  bool wait = false;
};

// Exit codes.
constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

// The commands that work on a vault through the engine LUMEngine.
bool IsPdmCommand(const std::string& command);

// Parses argv; on a usage error answers false and a message naming the problem.
bool ParseOptions(int argc, char** argv, Options& options, std::string& error);
// The help text of the tool (command empty), of one command or of one
// subcommand of vault.
std::string HelpText(const std::string& command, const std::string& subcommand = "");
