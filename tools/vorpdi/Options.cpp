/*
 * Turns the command line into a filled Options and holds the help texts. ParseOptions reads the
 * words once from left to right and sorts them into command, vault subcommand, operands and
 * option-value pairs. The values are applied only after that, because what some options mean
 * depends on the command, which may stand later on the line. The option table and the command
 * table drive the parsing and the short lists, while the long help of a command is fixed text that
 * has to be kept in step by hand. A refusal returns false with its message in error, which
 * PrintUsageError can frame for stderr.
 */
#include "Options.h"

#include "Commands.h"
#include "Output.h"
#include "Serve.h"
#include "Vault.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <iostream>

namespace {

// A document file, as opposed to a report file named after --perf.
bool LooksLikeDocument(const std::string& word) {
  // Looks at the last dot only: "piston.vorpart" is a document, "report.json" and "a.vor.txt" are
  // not. compare stops at the end of the word, so a short ending such as ".vo" simply differs.
  std::size_t dot = word.rfind('.');
  if (dot == std::string::npos) return false;
  return word.compare(dot, 4, ".vor") == 0;
}

// Takes exactly "on" or "off" in lower case. On another value out keeps what it had and error
// names the option.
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

// "a, b or c"
std::string Alternatives(const std::vector<const char*>& words) {
  // One word gives "text", two give "text or json", three give "text, json or dot". The first test
  // wins, so a single word gets no "or" before it.
  std::string text;
  for (std::size_t i = 0; i < words.size(); ++i)
    text += (i == 0 ? "" : i + 1 == words.size() ? " or " : ", ") + std::string(words[i]);
  return text;
}

// The name must match in full; shortened options are not recognised. The pointer leads into the
// static table and stays valid for the whole run.
const OptionSpec* FindOption(const std::string& name) {
  for (const OptionSpec& option : OptionTable())
    if (name == option.name) return &option;
  return nullptr;
}

// One side is a std::string, so the texts are compared, not the pointers.
bool Reads(const CommandSpec& command, const std::string& option) {
  for (const char* name : command.options)
    if (option == name) return true;
  return false;
}

// An option the command does not read would be silently ignored: it is refused,
// naming the commands that read it when they are few.
bool CheckCommandOptions(const CommandSpec& command, const std::vector<std::string>& given,
                         std::string& error) {
  // Stops at the first option that does not belong, in the order of the command line. --help
  // passes for each command without being in its list.
  for (const std::string& option : given) {
    if (option == "--help" || Reads(command, option)) continue;
    std::vector<const char*> owners;
    for (const CommandSpec& other : CommandTable())
      if (Reads(other, option)) owners.push_back(other.name);
    // Up to three owners are named: "--x is an option of the a command, the b command and the c
    // command". With none, or with more than three, the message only says that this command does
    // not read it.
    if (owners.empty() || owners.size() > 3) {
      error = option + " is not an option of the " + command.name + " command";
    } else {
      error = option + " is an option of";
      for (std::size_t i = 0; i < owners.size(); ++i)
        error += std::string(i == 0                   ? ""
                             : i + 1 == owners.size() ? " and"
                                                      : ",") +
                 " the " + owners[i] + " command";
    }
    return false;
  }
  return true;
}

// The value of --format, checked against the formats the command writes.
bool ApplyFormat(const CommandSpec* command, const std::string& value, Options& options,
                 std::string& error) {
  // Maps the words of the command table to the enumeration. Which of them a command takes is
  // decided by its own formats list, not here.
  static const std::pair<const char*, OutputFormat> kFormats[] = {
      {"text", OutputFormat::Text},
      {"json", OutputFormat::Json},
      {"dot", OutputFormat::Dot},
      {"cyclonedx", OutputFormat::CycloneDx},
      {"csv", OutputFormat::Csv}};
  bool accepted = false;
  for (const char* name : command->formats)
    accepted = accepted || value == name;
  if (!accepted) {
    error = "--format: expected " + Alternatives(command->formats) + ", got '" + value + "'";
    return false;
  }
  // A word that stands in a command's formats but not in kFormats would be accepted and leave
  // options.format unchanged, so a new format needs an entry in both.
  for (const auto& [name, format] : kFormats)
    if (value == name) options.format = format;
  return true;
}

// Reads a whole decimal number of at least least. The word in what only names the unit in the
// message, and out is written on success alone, so a refused value leaves the default in place.
bool ApplyNumber(const std::string& option, const std::string& value, long long least,
                 const char* what, long long& out, std::string& error) {
  long long number = 0;
  auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), number);
  // The three tests cover different input: ec catches an empty text, a word and a number too large
  // for long long; end catches a tail, as in "10x"; the last one catches "-1" where 0 is the
  // least. from_chars skips no blanks and takes no leading "+".
  if (ec != std::errc() || end != value.data() + value.size() || number < least) {
    error = option + ": expected a number of " + what + " (" + std::to_string(least) +
            " or more), got '" + value + "'";
    return false;
  }
  out = number;
  return true;
}

// A PDM state by number or name ("checked-in", "checked in", "released", ...).
bool ParseState(const std::string& value, int& state, std::string& error) {
  static const char* const kNames[] = {"new", "checked-in", "checked-out", "released", "frozen"};
  // The place of a name in kNames is its state number, so the order of that array must not change.
  // "checked-out", "checked out" and "2" all give 2, while "02" is refused because the digits are
  // compared as text.
  for (int s = 0; s < 5; ++s) {
    std::string name = kNames[s], spaced = name;
    for (char& ch : spaced)
      if (ch == '-') ch = ' ';
    if (value == name || value == spaced || value == std::to_string(s)) {
      state = s;
      return true;
    }
  }
  error = "--state: expected new, checked-in, checked-out, released, frozen or 0-4, got '" +
          value + "'";
  return false;
}

// A UTC time: YYYY-MM-DD, optionally followed by " " or "T" and HH:MM[:SS], and "Z".
bool ParseTime(const std::string& value, long long& seconds, std::string& error) {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  char rest[8] = {0};
  std::string text = value;
  // Dropping the "Z" and turning "T" into a blank brings the accepted spellings to one shape, so a
  // single pattern and three lengths are enough. "2024-05-01T10:20Z" becomes "2024-05-01 10:20",
  // 16 characters.
  if (!text.empty() && text.back() == 'Z') text.pop_back();
  for (char& ch : text)
    if (ch == 'T') ch = ' ';
  // The trailing %7s is there to catch what follows the seconds: it would make n 7, which no case
  // below accepts. The length tests refuse short fields that sscanf takes, such as "2024-5-1" with
  // 8 characters, and an hour without minutes gives n 4 and is refused too.
  int n = std::sscanf(text.c_str(), "%4d-%2d-%2d %2d:%2d:%2d%7s", &year, &month, &day, &hour,
                      &minute, &second, rest);
  bool ok = (n == 3 && text.size() == 10) || (n == 5 && text.size() == 16) ||
            (n == 6 && text.size() == 19);
  // Second 60 is let in for leap seconds and counts as the first second of the next minute. Years
  // before 1970 are refused, so the divisions below work on positive years only.
  ok = ok && month >= 1 && month <= 12 && day >= 1 && day <= 31 && hour < 24 && minute < 60 &&
       second < 61 && year >= 1970;
  if (!ok) {
    error = "--since: expected a UTC time YYYY-MM-DD[ HH:MM[:SS]], got '" + value + "'";
    return false;
  }
  // Days from 1970-01-01 to the date (proleptic Gregorian calendar).
  int y = year - (month <= 2);
  // The year is counted from March, so that the leap day comes last and January and February
  // belong to the year before. An era is 400 such years, which always have 146097 days.
  long long era = y / 400;
  long long yoe = y - era * 400;
  // Days since 1 March: months count from March as 0, and (153 * m + 2) / 5 gives the days before
  // month m, 31 for April and 61 for May. January is 10 and gives 306.
  long long doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 719468 moves day 0 from 0000-03-01 to 1970-01-01. For 1970-01-01 itself: y 1969, era 4, yoe
  // 369, doy 306, doe 135080, and 4 * 146097 + 135080 - 719468 is 0. For 2000-03-01 era is 5 and
  // doe 0, which gives day 11017.
  long long days = era * 146097 + doe - 719468;
  seconds = days * 86400 + hour * 3600 + minute * 60 + second;
  return true;
}

// Sets what one option means; --format is applied by ApplyFormat.
bool ApplyOption(const std::string& arg, const std::string& value, Options& options,
                 std::string& error) {
  // options.command must be set before this runs, since --type and --all read it. A name without a
  // branch falls to the end and returns true with nothing changed, so a new row in the option
  // table needs its branch here as well.
  if (arg == "--type") {
    // vault list: the items' file type; preview: the type to write.
    (options.command == "vault" ? options.type : options.previewFormat) = value;
  } else if (arg == "--state") {
    return ParseState(value, options.state, error);
  } else if (arg == "--holder" || arg == "--match" || arg == "--user") {
    (arg == "--holder" ? options.holder : arg == "--match" ? options.match : options.user) = value;
  } else if (arg == "--sort") {
    // Checked here although it stays text, so that a wrong key is a usage error before anything is
    // opened.
    if (value != "part" && value != "time" && value != "state" && value != "type" &&
        value != "id") {
      error = "--sort: expected part, time, state, type or id, got '" + value + "'";
      return false;
    }
    options.sort = value;
  } else if (arg == "--limit" || arg == "--offset") {
    // --limit starts at 1 and --offset at 0: asking for no lines is refused, skipping none is
    // fine.
    return ApplyNumber(arg, value, arg == "--limit" ? 1 : 0, arg == "--limit" ? "lines" : "lines",
                       arg == "--limit" ? options.limit : options.offset, error);
  } else if (arg == "--since") {
    return ParseTime(value, options.since, error);
  } else if (arg == "--revision") {
    if (value != "latest" && value != "all") {
      error = "--revision: expected latest or all, got '" + value + "'";
      return false;
    }
    // Only two words get this far, so a plain comparison sets the flag, and "latest" clears it
    // again after an earlier "all".
    options.allRevisions = value == "all";
  } else if (arg == "--levels") {
    options.levels = true;
  } else if (arg == "--descriptor") {
    options.descriptor = true;
  } else if (arg == "--bunch") {
    options.bunch = true;
  } else if (arg == "--force") {
    options.force = true;
  } else if (arg == "--components" || arg == "--sheets") {
    // The conditional picks the field itself, not a copy, so ParseOnOff writes straight into
    // options.
    return ParseOnOff(arg, value, arg == "--components" ? options.components : options.sheets,
                      error);
  } else if (arg == "--depth") {
    long long depth = 0;
    if (!ApplyNumber(arg, value, 0, "levels", depth, error)) return false;
    // Read as long long and capped before the cast, so that a huge depth cannot overflow an int:
    // 5000000000 becomes 1000000000.
    if (depth > 1000000000) depth = 1000000000;
    options.depth = static_cast<int>(depth);
    // Tells a depth the user gave from the default, which the value alone could not show.
    options.depthGiven = true;
  } else if (arg == "--max-items") {
    return ApplyNumber(arg, value, 1, "items", options.maxItems, error);
  } else if (arg == "--preview-ext") {
    // The list replaces what was there, whether the default or an earlier --preview-ext; the lists
    // do not add up.
    options.previewExtensions.clear();
    std::size_t start = 0;
    // With <= the loop also looks at the empty piece behind a trailing comma and at an empty
    // value, so both are refused. For "png,cgr" start goes 0, 4, 8 and the loop ends; for "png,"
    // it reaches 4, finds nothing there and reports the error.
    while (start <= value.size()) {
      std::size_t comma = value.find(',', start);
      if (comma == std::string::npos) comma = value.size();
      std::string extension = value.substr(start, comma - start);
      // An extension is only the last part of a file name, so separators and dots are refused; the
      // dot before it is not part of the value.
      if (extension.empty() || extension.find_first_of("/\\.") != std::string::npos) {
        error =
            "--preview-ext: expected extensions separated by commas (png,cgr), got '" + value + "'";
        return false;
      }
      options.previewExtensions.push_back(extension);
      start = comma + 1;
    }
  } else if (arg == "--wait") {
    options.wait = true;
  } else if (arg == "--propagate") {
    options.propagate = true;
  } else if (arg == "--require-previews") {
    options.requirePreviews = true;
  } else if (arg == "--discard-changes") {
    options.discardChanges = true;
  } else if (arg == "--flatten") {
    options.flatten = true;
  } else if (arg == "--spreadsheet-safe") {
    options.spreadsheetSafe = true;
  } else if (arg == "--shared") {
    options.shared = true;
  } else if (arg == "--positions") {
    options.positions = true;
  } else if (arg == "--vault") {
    options.vault = value;
  } else if (arg == "--from") {
    options.from = value;
  } else if (arg == "--to") {
    options.to = value;
  } else if (arg == "--reffiles") {
    options.reffiles = value;
  } else if (arg == "--into") {
    options.into = value;
  } else if (arg == "--save") {
    options.save = true;
  } else if (arg == "--select") {
    // Repeatable, in the order given. An empty path is kept on purpose: by the help of items it
    // selects the root, whereas --modified and --locked refuse an empty value.
    options.select.push_back(value);
  } else if (arg == "--modified" || arg == "--locked") {
    if (value.empty()) {
      error = arg + ": expected a document file";
      return false;
    }
    (arg == "--modified" ? options.modified : options.locked).push_back(value);
  } else if (arg == "--dry-run") {
    options.dryRun = true;
  } else if (arg == "--all") {
    options.all = true;
    // where-used: every level up.
    if (options.command == "where-used") {
      // -1 stands for no limit. The options are applied in the order of the line, so for
      // where-used the later one wins: "--depth 2 --all" walks every level, "--all --depth 2"
      // walks two.
      options.depth = -1;
      options.depthGiven = true;
    }
  } else if (arg == "--no-progress") {
    options.progress = false;
  } else if (arg == "--quiet") {
    options.quiet = true;
  } else if (arg == "--listen") {
    options.listen = value;
  } else if (arg == "--token-file") {
    options.tokenFile = value;
  } else if (arg == "--threads") {
    long long threads = 0;
    if (!ApplyNumber(arg, value, 1, "threads", threads, error)) return false;
    // ApplyNumber knows only a lower bound, so the upper one is checked here. It also keeps the
    // cast to int within range.
    if (threads > 256) {
      error = "--threads: expected a number of threads from 1 to 256, got '" + value + "'";
      return false;
    }
    options.threads = static_cast<int>(threads);
  } else if (arg == "--rename") {
    std::size_t eq = value.find('=');
    // Cut at the first "=", so NEW may hold further ones and OLD cannot. Both sides must be there:
    // "=b.vorpart" and "a.vorpart=" are refused. "--rename=a=b" works too, because ParseOptions
    // has already cut off the option's name at its own first "=".
    if (eq == std::string::npos || eq == 0 || eq + 1 == value.size()) {
      error = "--rename: expected OLD=NEW (two document files), got '" + value + "'";
      return false;
    }
    options.renames.emplace_back(value.substr(0, eq), value.substr(eq + 1));
  }
  return true;
}

// Built from the command table each time, so the message about an unknown command cannot fall
// behind the table.
std::string CommandList() {
  std::vector<const char*> names;
  for (const CommandSpec& command : CommandTable())
    names.push_back(command.name);
  return Alternatives(names);
}

} // namespace

// The kind of value steers ParseOptions: None forbids a value, OptionalFile has rules of its own,
// and all the other kinds take a value in the same way there. A row alone makes an option known
// but not usable: a command must list it among its options, and ApplyOption must act on it. The
// table is built on the first call and stays in place, which the pointers of FindOption rely on.
const std::vector<OptionSpec>& OptionTable() {
  static const std::vector<OptionSpec> table = {
      {"--help", OptionValue::None, "", "this help"},
      {"--format", OptionValue::Formats, "FORMAT", "the output format"},
      {"--components", OptionValue::Word, "on|off", "components as items of their own"},
      {"--sheets", OptionValue::Word, "on|off", "drawing sheets as items of their own"},
      {"--depth", OptionValue::Word, "N", "levels to walk"},
      {"--shared", OptionValue::None, "", "a subtree reached again is printed once"},
      {"--max-items", OptionValue::Word, "N", "the item budget of the walk"},
      {"--positions", OptionValue::None, "", "the positions of the instances"},
      {"--perf", OptionValue::OptionalFile, "FILE", "the performance report"},
      {"--vault", OptionValue::FileOrFolder, "FILE|DIR", "the vault file or folder"},
      {"--from", OptionValue::FileOrFolder, "VAULT", "the vault to copy (a folder or a URI)"},
      {"--to", OptionValue::FileOrFolder, "VAULT", "the vault to copy into"},
      {"--reffiles", OptionValue::Folder, "DIR", "the folder of the reference files"},
      {"--modified", OptionValue::File, "FILE", "a document with unsaved edits"},
      {"--locked", OptionValue::File, "FILE", "a document locked by an editor"},
      {"--select", OptionValue::Word, "PATH", "a path selected in an editor"},
      {"--flatten", OptionValue::None, "", "quantities multiplied through sub-assemblies"},
      {"--spreadsheet-safe", OptionValue::None, "", "CSV cells safe to open in a spreadsheet"},
      {"--type", OptionValue::PreviewTypes, "TYPE", "the type of preview or export to write"},
      {"--descriptor", OptionValue::None, "", "through each file's descriptor"},
      {"--dry-run", OptionValue::None, "", "write nothing, show what would happen"},
      {"--rename", OptionValue::Word, "OLD=NEW", "save OLD as NEW"},
      {"--all", OptionValue::None, "", "save every given file"},
      {"--preview-ext", OptionValue::Word, "LIST", "preview extensions"},
      {"--wait", OptionValue::None, "", "wait for a line on stdin before the checks"},
      {"--bunch", OptionValue::None, "", "unload as a bunch"},
      {"--force", OptionValue::None, "", "unload even when not unloadable"},
      {"--into", OptionValue::File, "PRODUCT_FILE[:COMPONENT]", "the product to insert into"},
      {"--save", OptionValue::None, "", "save the product afterwards"},
      {"--propagate", OptionValue::None, "", "what the files point at too"},
      {"--require-previews", OptionValue::None, "", "refuse when a preview cannot be made"},
      {"--discard-changes", OptionValue::None, "", "go over files with changes of their own"},
      {"--no-progress", OptionValue::None, "", "no progress bar"},
      {"--state", OptionValue::Word, "S", "items in this PDM state"},
      {"--holder", OptionValue::Word, "USER", "items this user holds checked out"},
      {"--match", OptionValue::Word, "TEXT", "items whose part number or file name holds TEXT"},
      {"--sort", OptionValue::Word, "KEY", "the order: part, time, state, type or id"},
      {"--limit", OptionValue::Word, "N", "at most N lines"},
      {"--offset", OptionValue::Word, "N", "skip the first N lines"},
      {"--since", OptionValue::Word, "TIME", "from this UTC time on"},
      {"--user", OptionValue::Word, "USER", "this user's operations"},
      {"--revision", OptionValue::Word, "latest|all", "the revisions that count"},
      {"--levels", OptionValue::None, "", "the indented bill of materials"},
      {"--quiet", OptionValue::None, "", "no line per file, only the summary"},
      {"--listen", OptionValue::Word, "ADDR:PORT", "where the server listens"},
      {"--token-file", OptionValue::File, "FILE", "the secret that opens the server"},
      {"--threads", OptionValue::Word, "N", "the server's worker threads"},
  };
  return table;
}

// A list for those who want to name the types. ParseOptions does not hold --type to it, and the
// help of preview speaks of further formats that the host saves to.
const std::vector<const char*>& PreviewTypes() {
  static const std::vector<const char*> types = {
      "png", "jpg", "bmp", "tif", "cgr", "hcg", "hsf", "wrl", "3dmap", "cgm", "pdf", "VORPSLayout"};
  return types;
}

// Works in stages: sort the words, answer a help request, check that the options fit the command,
// apply them, then check what is required and how many operands there are. The order matters,
// since later checks read fields that the applying stage sets. argc must be at least 1, because
// the first word is skipped as the program's name. On false, options may be partly filled.
bool ParseOptions(int argc, char** argv, Options& options, std::string& error) {
  std::vector<std::string> args(argv + 1, argv + argc);
  // The options named with their values, in order; applied once the command
  // is known, wherever on the line it stands.
  std::vector<std::pair<std::string, std::string>> named;
  // The names alone, including --perf, which never enters named. The checks of options against the
  // command and the search for required ones read this list.
  std::vector<std::string> given;
  bool helpCommand = false;
  bool optionsEnded = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string arg = args[i];
    // Operands are a lone "-", an empty word, a word without a leading "-", and everything after
    // "--". The "-" test comes before arg[0], and so does the one for an empty word.
    if (optionsEnded || arg == "-" || arg.empty() || arg[0] != '-') {
      // "help" is special only before a command is named, and only once. In "vorpdi help vault
      // list" the next words still become command and subcommand, and a word after those lands in
      // files and is refused below. After a command, "help" is an ordinary operand.
      if (!optionsEnded && options.command.empty() && !helpCommand && arg == "help") {
        helpCommand = true;
        options.help = true;
      } else if (options.command.empty()) {
        // This also runs after "--": if no command has been seen yet, the next word is taken as
        // one, not as a file.
        if (!FindCommand(arg)) {
          error = "unknown command '" + arg + "' (expected " + CommandList() + ")";
          return false;
        }
        options.command = arg;
      } else if (options.command == "vault" && options.subcommand.empty()) {
        // Checked at once, so later code can look the subcommand up again and use the result
        // without a test for null.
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
      continue;
    }
    // Reached only while options are still allowed. A second "--" is caught by the operand branch
    // above and becomes a file.
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    if (arg == "-h") arg = "--help";
    std::string value;
    bool hasInlineValue = false;
    // Only long options are split at "=", and only at the first one: "--vault=a=b" gives the value
    // "a=b". A word like "-x=1" stays whole and is reported as unknown in full.
    std::size_t eq = arg.find('=');
    if (arg.rfind("--", 0) == 0 && eq != std::string::npos) {
      value = arg.substr(eq + 1);
      arg = arg.substr(0, eq);
      hasInlineValue = true;
    }
    // Ends the parsing on the spot: the command becomes "version" whatever was named before, and
    // the words after it are not looked at. Mistakes earlier on the line have already been
    // reported by then.
    if (arg == "--version") {
      options.command = "version";
      return true;
    }
    const OptionSpec* spec = FindOption(arg);
    if (!spec) {
      error = "unknown option '" + arg + "'";
      return false;
    }
    given.push_back(arg);
    if (spec->value == OptionValue::None) {
      // Without this check "--save=no" would count as --save.
      if (hasInlineValue) {
        error = arg + " takes no value";
        return false;
      }
      // Set during the first pass, because the help request has to be known before the checks that
      // could refuse the line.
      if (arg == "--help") options.help = true;
    } else if (spec->value == OptionValue::OptionalFile) {
      // The value of --perf is optional, so the next word is taken only when it cannot well be
      // something else. In "tree --perf run.txt a.vorpart" the report goes to run.txt; in "tree
      // --perf a.vorpart" the word stays a document. Before a command is named no word is taken,
      // so "--perf tree" still finds its command. With "=" the value is used as it stands.
      options.perf = true;
      if (hasInlineValue) {
        options.perfFile = value;
      } else if (i + 1 < args.size() && args[i + 1].rfind("-", 0) != 0 &&
                 !LooksLikeDocument(args[i + 1]) && !FindCommand(args[i + 1]) &&
                 !options.command.empty()) {
        options.perfFile = args[++i];
      }
      continue;
    } else if (!hasInlineValue) {
      if (i + 1 >= args.size()) {
        error = arg + ": missing value";
        return false;
      }
      // The next word is taken whatever it looks like, so "--offset -1" reaches ApplyNumber and
      // gets its message about the range there.
      value = args[++i];
    }
    named.emplace_back(arg, value);
  }
  // Help is answered before the checks of options, operands and required values, so a command line
  // that is incomplete otherwise still gets its help.
  if (options.help) {
    // vorpdi help [COMMAND]: the help of the command, or of the tool; with
    // --format json the table of commands and options, for tools.
    if (helpCommand && !options.files.empty()) {
      error = "help: expected one command, got '" + options.files.front() + "'";
      return false;
    }
    // Of the options only --format counts here, and of several the last one wins. The formats are
    // those of the help itself, not of the command, so "dot" is refused even for tree.
    for (const auto& [name, value] : named) {
      if (name != "--format") continue;
      if (value != "text" && value != "json") {
        error = "--format: expected text or json, got '" + value + "'";
        return false;
      }
      options.format = value == "json" ? OutputFormat::Json : OutputFormat::Text;
    }
    return true;
  }
  if (options.command.empty()) {
    error = "no command given";
    return false;
  }
  // The result needs no test: a word became options.command only after FindCommand had found it,
  // and the "version" case has already returned.
  const CommandSpec* command = FindCommand(options.command);
  if (!CheckCommandOptions(*command, given, error)) return false;
  // All the vault subcommands share one entry in the command table, so the check above lets
  // through any option that one of them reads. This block sorts out which subcommand it belongs
  // to.
  if (options.command == "vault") {
    if (options.subcommand.empty()) {
      error = "vault: no subcommand given";
      return false;
    }
    const bool copy = options.subcommand == "copy";
    for (const std::string& option : given) {
      if (option == "--dry-run" && options.subcommand != "gc") {
        error = "--dry-run is an option of vault gc, not of vault " + options.subcommand;
        return false;
      }
      if ((option == "--from" || option == "--to") && !copy) {
        error = option + " is an option of vault copy, not of vault " + options.subcommand;
        return false;
      }
      // The mirror of the check before it: copy works on two vaults and so takes --from and --to,
      // while the other subcommands take neither of them.
      if (option == "--vault" && copy) {
        error = "vault copy names its vaults with --from and --to, not --vault";
        return false;
      }
      // The filters of vault list, and of vault log.
      static const char* const kListOnly[] = {"--state", "--holder", "--type", "--match",
                                              "--sort",  "--offset"};
      // --limit is missing from both arrays because list and log both read it; it has its own
      // check below.
      static const char* const kLogOnly[] = {"--since", "--user"};
      for (const char* name : kListOnly)
        if (option == name && options.subcommand != "list") {
          error = option + " is an option of vault list, not of vault " + options.subcommand;
          return false;
        }
      for (const char* name : kLogOnly)
        if (option == name && options.subcommand != "log") {
          error = option + " is an option of vault log, not of vault " + options.subcommand;
          return false;
        }
      if (option == "--limit" && options.subcommand != "list" && options.subcommand != "log") {
        error = "--limit is an option of vault list and vault log, not of vault " +
                options.subcommand;
        return false;
      }
    }
  }
  // Applied in the order of the line, so a repeated option overrides its earlier value, except for
  // the repeatable ones (--select, --modified, --locked, --rename), which add up.
  for (const auto& [name, value] : named) {
    if (name == "--format") {
      // preview: --format names the preview's type when it is not an output
      // format (the option's former meaning, kept for one release).
      if (options.command == "preview" && value != "text" && value != "json") {
        // "preview --format pdf" ends as previewFormat "pdf" with the output format left alone,
        // while "--format json" still means the output. formatAsType records that the old spelling
        // was used.
        options.previewFormat = value;
        options.formatAsType = true;
        continue;
      }
      if (!ApplyFormat(command, value, options, error)) return false;
    } else if (!ApplyOption(name, value, options, error)) {
      return false;
    }
  }
  // Has to wait until all options are applied, since --format may stand after --spreadsheet-safe
  // on the line.
  if (options.spreadsheetSafe && options.format != OutputFormat::Csv) {
    error = "--spreadsheet-safe goes with --format csv";
    return false;
  }
  // vault copy names its two vaults itself.
  std::vector<std::string> required(command->required.begin(), command->required.end());
  // The table gives one list for all of vault, so a subcommand that names its own vaults replaces
  // that list as a whole.
  if (options.command == "vault" && FindVaultSubcommand(options.subcommand)->ownVaults)
    required = {"--from VAULT", "--to VAULT"};
  // The range is evaluated before the loop variable of the same name comes into view, so this
  // walks the vector above. The first option that is missing is the one reported.
  for (const std::string& required : required) {
    // "--vault DIR" is looked up as "--vault", while the message shows it with its value. An entry
    // without a blank is used whole.
    const std::string name = required.substr(0, required.find(' '));
    bool present = false;
    for (const std::string& option : given)
      present = present || option == name;
    // A type given through preview's former "--format TYPE" satisfies the need for --type.
    if (name == "--type") present = present || !options.previewFormat.empty();
    if (!present) {
      error = options.command + ": " + required + " is required";
      return false;
    }
  }
  if (options.command == "vault") {
    const VaultSubcommand& subcommand = *FindVaultSubcommand(options.subcommand);
    const int count = static_cast<int>(options.files.size());
    // Both bounds are allowed counts: with minArgs 0 and maxArgs 1, none or one argument passes
    // and two are refused. The message shows the subcommand's own usage words, or "no argument"
    // when it takes none.
    if (count < subcommand.minArgs || count > subcommand.maxArgs) {
      error = "vault " + options.subcommand + ": expected " +
              (subcommand.maxArgs == 0 ? std::string("no argument")
                                       : std::string(*subcommand.usage ? subcommand.usage : "")) +
              ", got " + std::to_string(count) + (count == 1 ? " argument" : " arguments");
      return false;
    }
    return true;
  }
  // serve takes no operand, so it has to return before the check below, which demands at least
  // one.
  if (options.command == "serve") {
    if (!options.files.empty()) {
      error = "serve: unexpected argument '" + options.files.front() + "'";
      return false;
    }
    return true;
  }
  if (options.files.empty()) {
    // rfind with position 0 tests only the start of the operands text: one that begins with "ITEM"
    // gives "no item given", others "no document file given".
    error = options.command + ": no " +
            (std::string(command->operands).rfind("ITEM", 0) == 0 ? "item" : "document file") +
            " given";
    return false;
  }
  // The first operand is the plan, so two words are the least: the plan and one document.
  if (options.command == "replace" && options.files.size() < 2) {
    error = "replace: expected the plan file, then the document files to open";
    return false;
  }
  // Both commands work on a single document. RunItems relies on this when it uses the first
  // document of the session only.
  if ((options.command == "items" || options.command == "bom") && options.files.size() != 1) {
    error = options.command + ": expected exactly one document file";
    return false;
  }
  // ITEM and REV are needed, products may follow. Whether REV is a number is not checked here.
  if (options.command == "replace-rev" && options.files.size() < 2) {
    error = "replace-rev: expected ITEM REV [PRODUCT...] (the part's file and a revision number)";
    return false;
  }
  // A and B may each be a file or a stored revision; only their number is checked at this point.
  if (options.command == "diff" && options.files.size() != 2) {
    error = "diff: expected two files or revisions (A B)";
    return false;
  }
  // --levels writes one row per placement, which suits text and CSV only. The two JSON formats are
  // refused one by one, so that each message can say where the structure is found instead.
  if (options.command == "bom" && options.levels && options.format == OutputFormat::CycloneDx) {
    error = "bom: --levels is for the text and csv formats (CycloneDX nests by itself)";
    return false;
  }
  if (options.command == "bom" && options.levels && options.format == OutputFormat::Json) {
    error = "bom: --levels is for the text and csv formats (the JSON output gives the structure "
            "in its dependencies)";
    return false;
  }
  if (options.command == "bom" && options.levels && options.flatten) {
    error = "bom: --levels and --flatten do not go together (--levels writes every placement, "
            "--flatten the parts alone)";
    return false;
  }
  // RunLog reads only the first operand, so a second one is refused here and not dropped in
  // silence.
  if (options.command == "log" && options.files.size() != 1) {
    error = "log: expected exactly one item (a part number, a UUID or a file)";
    return false;
  }
  return true;
}

void PrintUsageError(const Options& options, const std::string& message) {
  std::string command;
  // The hint names the command only when it is a known one: after a mistake in "vault list" it
  // reads "see 'vorpdi vault list --help'", after an unknown command "see 'vorpdi --help'". The
  // message is escaped because it may quote words of the command line, control characters
  // included.
  if (FindCommand(options.command)) command = options.command + " ";
  if (!command.empty() && !options.subcommand.empty()) command += options.subcommand + " ";
  std::cerr << "vorpdi: " << EscapeControl(message) << "; see 'vorpdi " << command << "--help'\n";
}

// Added at the end of the help texts of commands that open a session on documents. It starts with
// a line break, which gives the empty line between the options and this note.
constexpr const char kSessionStateNote[] =
    "\n"
    "--modified and --locked name a document of the session: one of the files given or a\n"
    "document they loaded (a component of a product). Each is applied once all files are\n"
    "open, edits first; a file that is not in the session is an error.\n";

// Picks the text by the command's name, first match wins. An empty command asks for the tool's own
// help, and only vault makes use of the subcommand.
std::string HelpText(const std::string& command, const std::string& subcommand) {
  if (command == "vault") return VaultHelpText(subcommand);
  if (command == "serve") return ServeHelpText();
  // The options and defaults named in these texts are written by hand. A change to the command
  // table, or to a default in Options, does not show here until the text is changed too.
  if (command == "tree")
    return "usage: vorpdi tree [options] FILE...\n"
           "       vorpdi tree --vault DIR [options] ITEM@REV\n"
           "\n"
           "Opens the document files in a stand-in session and prints the PDM structure that the\n"
           "PDM side sees, walked inside one children-load scope. ITEM@REV with --vault is a\n"
           "stored revision: its structure from the vault's stored files, as text or JSON\n"
           "(docs/pdm-queries.md).\n"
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
           "  --locked FILE           FILE is locked by an editor (repeatable)\n"
           "  --no-progress           no count of the items walked on a terminal\n" +
           std::string(kSessionStateNote);
  // Speaks of one FILE, which ParseOptions enforces. The part about --select describes what
  // RunItems hands to RunItemsSelection in place of its list.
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
  // The status numbers 2 and 3 used here are explained in full in the help of status; the two
  // texts have to agree.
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
  // The form OLD=NEW is the one ApplyOption splits, and --all here means every given file, unlike
  // where-used, where it means every level.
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
           "  --no-progress       no progress bar on a terminal\n"
           "  --locked FILE, --vault FILE, --reffiles DIR, --perf [FILE]  as for tree\n" +
           std::string(kSessionStateNote);
  // The limits told here are kept by the checks at the end of ParseOptions: --levels with text or
  // csv and without --flatten, --spreadsheet-safe with csv alone.
  if (command == "bom")
    return "usage: vorpdi bom [--format text|json|cyclonedx|csv] [--flatten|--levels] [options]\n"
           "                  FILE|ITEM[@REV]\n"
           "\n"
           "Writes the product structure of one document as a bill of materials: one component\n"
           "per distinct document (part number, file, type, UUID, PDM state where the vault\n"
           "knows it) and, for each parent, the documents it places with their quantities.\n"
           "With --vault DIR, ITEM@REV (or ITEM: its latest revision) is a stored revision,\n"
           "read from the vault's stored files alone (docs/pdm-queries.md).\n"
           "\n"
           "options:\n"
           "  --format FORMAT     text (default); json (the components, quantities and\n"
           "                      dependencies of the CycloneDX output, in vorpdi's own JSON);\n"
           "                      cyclonedx (CycloneDX 1.5 JSON); csv (RFC 4180, one row per\n"
           "                      parent-child pair)\n"
           "  --flatten           the parts under the root with their quantities multiplied\n"
           "                      through the sub-assemblies\n"
           "  --levels            with text or csv: the indented bill of materials, one row\n"
           "                      per placement with its level and its quantity in its parent\n"
           "  --spreadsheet-safe  with --format csv: a cell starting with =, +, - or @ is\n"
           "                      written with a ' before it, so that a spreadsheet does not\n"
           "                      run it as a formula (docs/bom.md)\n"
           "  --vault FILE, --reffiles DIR, --perf [FILE], --modified FILE, --locked FILE\n" +
           std::string(kSessionStateNote);
  // The target PRODUCT_FILE[:COMPONENT] reaches the command in one piece; SplitInto in Insert.cpp
  // takes it apart, and only when a ".vorproduct" name stands before the last colon.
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
  // The sentence on "--format TYPE" belongs to the branch in ParseOptions that sets formatAsType;
  // the two have to change together.
  if (command == "preview")
    return "usage: vorpdi preview --type TYPE [--descriptor] [options] FILE...\n"
           "\n"
           "Writes the preview or exchange file of each document next to it, named after the\n"
           "document's file with \".\" and the type appended, and prints each file written.\n"
           "Types: png, jpg, bmp, tif (756 x 506 pictures), cgr, hcg, hsf, wrl, 3dmap\n"
           "(visualisation files), cgm, pdf (drawings: CGM of the current sheet, a PDF per\n"
           "sheet), VORPSLayout (the layout of a product) and the formats the host saves to.\n"
           "Drawings go through the host's save (one PDF of every sheet) unless the environment\n"
           "sets BRASK_FENWICK_CGM_WVAB=NO; docs/previews.md has the details.\n"
           "\n"
           "options:\n"
           "  --type TYPE         the type of file to write (letters and digits)\n"
           "  --format text|json  output format of the list of files written (default text);\n"
           "                      --format TYPE (another value) is still read as --type TYPE\n"
           "                      for this release, and will then be refused\n"
           "  --descriptor        work on each file's descriptor, as for a file the PDM side\n"
           "                      knows only by its path\n"
           "  --vault FILE, --reffiles DIR, --perf [FILE], --modified FILE, --locked FILE\n" +
           std::string(kSessionStateNote);
  // Shared end of the help of the check-in, check-out, release and revision commands below. It
  // closes with the session note, so it has to come last in each text.
  const std::string vaultOptions =
      "options: --vault DIR|URI (required: the vault folder, or a server's\n"
      "         postgresql://USER@HOST:PORT/DB, docs/team-vault.md; a vault file X.json is\n"
      "         imported into the folder X beside it), --format text|json, --reffiles DIR,\n"
      "         --perf [FILE],\n"
      "         --modified FILE, --locked FILE, --no-progress (no progress bar on a terminal),\n"
      "         --quiet (no line per file: only the summary, and the errors)\n" +
      std::string(kSessionStateNote);
  // The command's own option is set out before the shared block, which starts with its own
  // "options:" word.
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
               "may not be checked in (what must be saved must be checked out). A preview\n"
               "that cannot be made (a product past the picture's limits) is left out with a\n"
               "warning, and the revision records why.\n"
               "\n"
               "  --require-previews  refuse the check-in instead when a preview cannot be made\n"
               "\n") +
           vaultOptions;
  // Here the command's own options come first under "options:", so the same word is cut from the
  // front of the shared text. The cut goes by length alone: vaultOptions must keep starting with
  // exactly "options: ", or the wrong characters are lost.
  if (command == "checkout")
    return std::string(
        "usage: vorpdi checkout --vault DIR [options] FILE...\n"
        "\n"
        "Checks the items of the files out for the user (VOR_USER, else USER): the\n"
        "latest revision is copied into the workspace when the file there differs,\n"
        "and the file becomes writable. A file whose bytes are not those of the\n"
        "revision it holds is refused, nothing changed, unless --discard-changes.\n"
        "\n"
        "options: --propagate (also check out every checked-in file they point at),\n"
        "         --discard-changes (go over changed files, each said in a\n"
        "         \"discarded\" line),\n"
        "         " +
        vaultOptions.substr(std::strlen("options: ")));
  if (command == "undo-checkout")
    return std::string("usage: vorpdi undo-checkout --vault DIR [options] FILE...\n"
                       "\n"
                       "Drops the check-out of each file's item and puts its latest revision back\n"
                       "into the workspace; the file becomes read-only again.\n"
                       "\n") +
           vaultOptions;
  // State 3 is "released" in the list of ParseState as well, so --state 3 and --state released
  // mean the same.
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
  // The order ITEM REV [PRODUCT...] is the one behind the check for at least two operands in
  // ParseOptions.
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
  // Has an option list of its own and no session note: RunLog opens no documents, so there is
  // nothing for --modified or --locked to name.
  if (command == "log")
    return std::string("usage: vorpdi log --vault DIR [options] ITEM\n"
                       "\n"
                       "The revision history of an item, newest first. ITEM is a part number, a\n"
                       "UUID or a workspace file.\n"
                       "\n"
                       "options: --vault DIR (required: the vault folder), --format text|json,\n"
                       "         --reffiles DIR, --perf [FILE]\n");
  // The default depth and --all meet in one field: ApplyOption turns --all into a depth of -1 for
  // this command.
  if (command == "where-used")
    return "usage: vorpdi where-used [--vault DIR] [--depth N|--all] [--revision latest|all]\n"
           "                         [options] ITEM|FILE [DOCUMENT...]\n"
           "\n"
           "The documents that place or link ITEM (a part number, a UUID or a workspace file),\n"
           "with the link behaviour, instance name and quantity of each pointer: from the\n"
           "latest revision of every item of the vault (--vault), and, when DOCUMENTs are given,\n"
           "from those files and every file they point at, as they are on disk. Level after level\n"
           "upwards: --depth N levels (default 1), --all every level; a document met again on a\n"
           "branch is marked (cycle). docs/pdm-queries.md.\n"
           "\n"
           "options:\n"
           "  --revision latest|all  the latest revision of each pointing item (default), or\n"
           "                         every revision\n"
           "  --format text|json     output format (default text)\n"
           "  --vault DIR, --reffiles DIR, --perf [FILE], --modified FILE, --locked FILE\n";
  // The exit codes differ from those of the tool as a whole: here 1 means that the documents
  // differ, and trouble of any kind is 2. Scripts that read them depend on that.
  if (command == "diff")
    return "usage: vorpdi diff [--vault DIR] [--depth N] [--format text|json] A B\n"
           "\n"
           "The differences of two documents, each a file or a stored revision ITEM@REV (with\n"
           "--vault): components added and removed (by instance name), components placing\n"
           "another file, quantities of each placed file, positions, links added and removed,\n"
           "and the document's own fields. --depth N compares the components both have, N-1\n"
           "levels down (default 1: the two documents alone). docs/pdm-queries.md.\n"
           "\n"
           "options: --vault DIR, --depth N, --format text|json, --reffiles DIR, --perf [FILE]\n"
           "\n"
           "exit codes: 0 equal, 1 different, 2 trouble (a usage error, a missing file or item,\n"
           "a damaged stored file), as diff's\n";
  // The line that --wait prints is quoted word for word, so that a script can wait for it on
  // stderr before it changes files; it has to match what the command prints.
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
  // The plan comes first among the operands, as ParseOptions takes for granted when it asks for at
  // least two of them.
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
  // A command without a text of its own gives an empty string, which the caller can tell from real
  // help. Only an empty name goes on to the tool's help below.
  if (!command.empty()) return std::string();
  std::size_t width = 0;
  // The longest name sets the column of the summaries.
  for (const CommandSpec& spec : CommandTable())
    width = std::max(width, std::strlen(spec.name));
  std::string text =
      "usage: vorpdi COMMAND [options] FILE...\n"
      "\n"
      "Opens CAD document files in a stand-in session and shows what the PDM side sees.\n"
      "\n"
      "commands:\n";
  // Each name is filled up to the widest one plus two blanks: if the longest name had 13 letters,
  // "log" would get 12 blanks and the longest itself 2. The count is never negative, because width
  // is taken from the same table.
  for (const CommandSpec& spec : CommandTable())
    text += "  " + std::string(spec.name) + std::string(width + 2 - std::strlen(spec.name), ' ') +
            spec.summary + "\n";
  return text + "\n"
                "  vorpdi COMMAND --help   help of a command (also: vorpdi help COMMAND)\n"
                "  vorpdi --version        the version\n"
                "  --                      ends the options: what follows are files\n"
                "\n"
                "exit codes: 0 success, 1 the job failed, 2 usage error\n";
}
