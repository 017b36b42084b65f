#include "Commands.h"

#include "Bom.h"
#include "Items.h"
#include "Preview.h"
#include "TreeCommand.h"
#include "Unloadable.h"

#include <iostream>

int RunCommand(const Options& options) {
  if (options.command == "tree") return RunTree(options);
  if (options.command == "items") return RunItems(options);
  if (options.command == "unloadable") return RunUnloadable(options);
  if (options.command == "bom") return RunBom(options);
  if (options.command == "preview") return RunPreview(options);
  std::cerr << "vorpdi: unknown command '" << options.command << "'\n";
  return kExitUsage;
}
