#include "Commands.h"

#include "Bom.h"
#include "Checkin.h"
#include "Checkout.h"
#include "Insert.h"
#include "Items.h"
#include "Log.h"
#include "Preview.h"
#include "Release.h"
#include "Replace.h"
#include "ReplaceRev.h"
#include "Revise.h"
#include "Save.h"
#include "Status.h"
#include "TreeCommand.h"
#include "UndoCheckout.h"
#include "Unloadable.h"
#include "Vault.h"

#include <iostream>

int RunCommand(const Options& options) {
  if (options.command == "tree") return RunTree(options);
  if (options.command == "items") return RunItems(options);
  if (options.command == "unloadable") return RunUnloadable(options);
  if (options.command == "bom") return RunBom(options);
  if (options.command == "insert") return RunInsert(options);
  if (options.command == "checkin") return RunCheckin(options);
  if (options.command == "checkout") return RunCheckout(options);
  if (options.command == "undo-checkout") return RunUndoCheckout(options);
  if (options.command == "revise") return RunRevise(options);
  if (options.command == "release") return RunRelease(options);
  if (options.command == "log") return RunLog(options);
  if (options.command == "replace-rev") return RunReplaceRev(options);
  if (options.command == "preview") return RunPreview(options);
  if (options.command == "save") return RunSave(options);
  if (options.command == "replace") return RunReplace(options);
  if (options.command == "status") return RunStatus(options);
  if (options.command == "vault") return RunVault(options);
  std::cerr << "vorpdi: unknown command '" << options.command << "'\n";
  return kExitUsage;
}
