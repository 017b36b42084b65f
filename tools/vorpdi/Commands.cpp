#include "Commands.h"

#include "Bom.h"
#include "Checkin.h"
#include "Checkout.h"
#include "Insert.h"
#include "Log.h"
#include "Preview.h"
#include "Revise.h"
#include "Selection.h"
#include "Session.h"
#include "Tree.h"
#include "UndoCheckout.h"
#include "Unloadable.h"
#include "Walk.h"

#include "VORDocument.h"
#include "VOREDBItemIntAdapter.h"
#include "VORIDBChildrenInt.h"
#include "VORPdiItemResolution.h"
#include "VORPdiWholeTree.h"

#include <nlohmann/json.hpp>

#include <iostream>
#include <unistd.h>

namespace {

// Opens one children-load scope for its lifetime.
class ChildrenLoadScope {
public:
  ChildrenLoadScope() { VOREDBItemIntAdapter::SetChildrenLoadMode(1); }
  ~ChildrenLoadScope() { VOREDBItemIntAdapter::SetChildrenLoadMode(0); }
};

int RunTree(const Options& options) {
  ToolSession session;
  if (!session.Start(options)) return kExitFailed;

  bool terminal = ::isatty(STDERR_FILENO) == 1;
  WalkOptions walkOptions;
  walkOptions.depth = options.depth;
  if (terminal)
    walkOptions.progress = [](int items) {
      std::cerr << "\rwalking: " << items << " items" << std::flush;
    };
  StructureWalker walker(walkOptions);
  std::vector<std::unique_ptr<TreeNode>> roots;
  {
    ChildrenLoadScope scope;
    for (const std::string& path : session.Paths()) {
      VORIDBItemInt_var item;
      std::string error;
      if (!ResolveItem(path, item, error)) {
        session.Fail(error);
        return kExitFailed;
      }
      roots.push_back(walker.Walk(item));
    }
  }
  if (terminal && walker.ItemsVisited() >= 1000) std::cerr << "\r\033[K" << std::flush;

  RenderOptions render;
  render.positions = options.positions;
  switch (options.format) {
  case OutputFormat::Text:
    RenderText(roots, render, std::cout);
    break;
  case OutputFormat::Json:
    RenderJson(roots, render, std::cout);
    break;
  case OutputFormat::Dot:
    RenderDot(roots, render, std::cout);
    break;
  default: // refused when the options were read
    break;
  }
  return session.Finish() ? kExitOk : kExitFailed;
}

int RunItems(const Options& options) {
  if (options.format == OutputFormat::Dot) {
    std::cerr << "vorpdi items: --format dot is for the tree command\n";
    return kExitUsage;
  }
  ToolSession session;
  if (!session.Start(options)) return kExitFailed;
  if (!options.select.empty()) return RunItemsSelection(options, session);
  VORListValVORBaseUnknown_var items;
  if (FAILED(VORPdiGetAllDBItemOfDocument(session.Documents().front(), items))) {
    session.Fail(options.files.front() + ": its items cannot be listed");
    return kExitFailed;
  }
  nlohmann::ordered_json json = nlohmann::ordered_json::array();
  for (const VORBaseUnknown_var& unknown : items) {
    VORIDBItemInt_var item(unknown);
    if (!item) continue;
    TreeNode node;
    StructureWalker::Describe(item, node);
    VORDocument* document = item->GetDocument();
    VORIDBChildrenInt_var children;
    HRESULT childrenResult = item->GetChildren(children);
    int childCount = SUCCEEDED(childrenResult) && children ? children->Size() : -1;
    if (options.format == OutputFormat::Json) {
      nlohmann::ordered_json j;
      j["name"] = node.name;
      j["realFullName"] = node.fullPath;
      j["document"] = document ? document->StorageName().str() : std::string();
      j["dirtyInMemory"] = item->IsDirtyInMemory();
      j["root"] = item->IsRoot();
      j["cfoType"] = item->IsCFOType();
      j["fileType"] = node.fileType;
      j["itemType"] = node.itemType;
      j["classBehavior"] = node.classBehavior;
      j["uuid"] = node.uuid;
      j["designCompareFlag"] = item->GetDesignCompareFlag();
      if (childCount >= 0) j["children"] = childCount;
      if (node.pdmState) j["pdmState"] = *node.pdmState;
      if (!node.pdmName.empty()) j["pdmName"] = node.pdmName;
      json.push_back(std::move(j));
      continue;
    }
    std::cout << node.name << "\n"
              << "  real full name   " << node.fullPath << "\n"
              << "  dirty in memory  " << int(item->IsDirtyInMemory()) << "\n"
              << "  root             " << item->IsRoot() << "\n"
              << "  CFO type         " << item->IsCFOType() << "\n"
              << "  file type        " << node.fileType << "\n"
              << "  item type        " << node.itemType << "\n"
              << "  class behaviour  " << node.classBehavior << "\n"
              << "  UUID             " << node.uuid << "\n"
              << "  children         "
              << (childCount >= 0 ? std::to_string(childCount) : std::string("unavailable"))
              << "\n";
    if (node.pdmState) std::cout << "  PDM state        " << *node.pdmState << "\n";
    if (!node.pdmName.empty()) std::cout << "  PDM name         " << node.pdmName << "\n";
  }
  if (options.format == OutputFormat::Json) std::cout << json.dump(2) << "\n";
  return session.Finish() ? kExitOk : kExitFailed;
}

} // namespace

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
  if (options.command == "log") return RunLog(options);
  if (options.command == "preview") return RunPreview(options);
  std::cerr << "vorpdi: unknown command '" << options.command << "'\n";
  return kExitUsage;
}
