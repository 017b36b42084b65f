// Command line of vorpdi.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

enum class OutputFormat { Text, Json, Dot, CycloneDx, Csv };

struct Options {
  std::string command;    // tree, items, unloadable, bom, preview, save, replace, checkin, ...
  std::string subcommand; // vault: verify, gc, export, import, copy, upgrade
  std::vector<std::string> files;
  OutputFormat format = OutputFormat::Text;
  bool components = true; // expose components as items of their own
  bool sheets = true;     // expose drawing sheets
  int depth = -1;         // -1: no limit
  bool positions = false;
  bool shared = false;          // tree: a subtree reached again is printed once
  long long maxItems = 1000000; // tree: the node budget of the walk
  bool flatten = false;         // bom: quantities multiplied through sub-assemblies
  bool spreadsheetSafe = false; // bom --format csv: cells a spreadsheet would run prefixed by '
  bool perf = false;
  std::string perfFile; // empty: print the report on stdout
  std::string vault;
  std::string from, to; // vault copy: the vaults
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
  bool requirePreviews = false; // checkin: refuse when a preview cannot be made
  bool discardChanges = false; // checkout: go over files that hold changes of their own
  bool bunch = false;          // replace: unload the replaced documents as a bunch
  bool force = false;          // replace: unload them even when not unloadable
  std::string previewFormat;   // preview: the type of the files to write (--type)
  bool formatAsType = false;   // preview: the type was given as --format TYPE
  bool descriptor = false;     // preview: through each file's descriptor
  std::string into;            // insert: PRODUCT_FILE[:COMPONENT] (files: what to insert)
  bool save = false;           // insert: save the product afterwards
  // status: the preview extensions; wait for a line on stdin before checking.
  std::vector<std::string> previewExtensions{"png", "cgr"};
  bool wait = false;
  bool progress = true; // a progress bar on a terminal (--no-progress: none)
  // serve: where to listen (ADDR:PORT), the file of the token, worker threads.
  std::string listen = "127.0.0.1:8080";
  std::string tokenFile;
  int threads = 8;
  bool quiet = false;   // vault commands: only the summary, no line per file
  // vault list: filters, order and page; vault log: time and user
  int state = -1; // -1: any
  std::string holder, type, match;
  std::string sort = "part";
  long long limit = -1; // -1: no limit
  long long offset = 0;
  long long since = 0; // seconds since 1970; 0: from the start
  std::string user;
  bool depthGiven = false;   // --depth or --all (where-used: all levels, depth -1)
  bool allRevisions = false; // where-used --revision all
  bool levels = false;       // bom: the indented bill of materials
};

// What follows an option on the command line.
enum class OptionValue {
  None,
  Word,         // a value of its own kind (a number, on|off, a path in a product)
  File,         // a file
  Folder,       // a folder
  FileOrFolder, // a file or a folder
  OptionalFile, // a file name that may follow (--perf [FILE])
  Formats,      // one of the command's output formats
  PreviewTypes, // one of the preview types
};

struct OptionSpec {
  const char* name;
  OptionValue value;
  const char* argument; // the value's name in the help: FILE, N, ...
  const char* summary;
};

// Every option of the tool; which command reads which is in the command table.
const std::vector<OptionSpec>& OptionTable();
// The preview types the tool names in its help and completion (the host may
// save to more).
const std::vector<const char*>& PreviewTypes();

// Exit codes.
constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

// The commands that work on a vault through the engine LUMEngine.
bool IsPdmCommand(const std::string& command);

// Parses argv; on a usage error answers false and a message naming the problem.
// "vorpdi help [COMMAND]" is read as "vorpdi [COMMAND] --help"; "--" ends the
// options.
bool ParseOptions(int argc, char** argv, Options& options, std::string& error);
// Writes a usage error on stderr as one line: the problem and where the help is.
void PrintUsageError(const Options& options, const std::string& message);
// The help text of the tool (command empty) or of one command.
// The help text of the tool (command empty), of one command or of one
// subcommand of vault.
std::string HelpText(const std::string& command, const std::string& subcommand = "");
