// The commands of vorpdi: one table that the parser, the help, the man pages
// and the shell completion are all made from.
#pragma once

#include "Options.h"

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

struct CommandSpec {
  const char* name;
  const char* summary; // one line of the tool's help
  int (*run)(const Options&);
  // The options the command reads (besides --help); any other is refused.
  std::vector<const char*> options;
  // The values of --format, the default first; empty: no --format.
  std::vector<const char*> formats;
  // Options the command cannot run without, with their value ("--vault DIR").
  std::vector<const char*> required;
  const char* operands; // the words after the options, as the usage line names them
};

// Every command, in the order the help lists them.
const std::vector<CommandSpec>& CommandTable();
// The command named so; null when there is none.
const CommandSpec* FindCommand(const std::string& name);

// The commands and options as JSON (vorpdi help --format json): what the man
// pages and the shell completion are made from.
nlohmann::ordered_json CommandTableJson();

// Runs options.command; answers the exit code. Errors go to stderr.
int RunCommand(const Options& options);
