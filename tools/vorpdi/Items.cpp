// vorpdi items: every item of one document with its answers.
#include "Items.h"

#include "Output.h"
#include "Pdm.h"
#include "Selection.h"
#include "Session.h"
#include "Walk.h"

#include "VORDocument.h"
#include "VORIDBChildrenInt.h"
#include "VORPdiItemResolution.h"
#include "VORPdiWholeTree.h"

#include <nlohmann/json.hpp>

#include <iostream>

// Prints text item by item as the loop goes, but gathers JSON in an array that is written once at
// the end. With --select the work goes to RunItemsSelection and no list is made.
int RunItems(const Options& options) {
  if (options.format == OutputFormat::Dot) {
    std::cerr << "vorpdi items: --format dot is for the tree command\n";
    return kExitUsage;
  }
  ToolSession session;
  if (!session.Start(options)) return kExitFailed;
  if (!options.select.empty()) return RunItemsSelection(options, session);
  VORListValVORBaseUnknown_var items;
  // The first document is enough: ParseOptions lets the items command through with exactly one
  // file.
  if (FAILED(VORPdiGetAllDBItemOfDocument(session.Documents().front(), items))) {
    session.Fail(options.files.front() + ": its items cannot be listed");
    return kExitFailed;
  }
  nlohmann::ordered_json json = nlohmann::ordered_json::array();
  for (const VORBaseUnknown_var& unknown : items) {
    VORIDBItemInt_var item(unknown);
    // An entry that does not answer the item interface is passed over; it is not an error and
    // leaves no trace in the output.
    if (!item) continue;
    TreeNode node;
    StructureWalker::Describe(item, node);
    VORDocument* document = item->GetDocument();
    VORIDBChildrenInt_var children;
    HRESULT childrenResult = item->GetChildren(children);
    // -1 marks a count that could not be had, which differs from 0 for an item without children.
    // JSON then leaves "children" out, and the text prints "unavailable".
    int childCount = SUCCEEDED(childrenResult) && children ? children->Size() : -1;
    if (options.format == OutputFormat::Json) {
      nlohmann::ordered_json j;
      j["name"] = node.name;
      j["file"] = node.fullPath;
      j["path"] = node.realPath;
      // An item may have no document. JSON keeps the key with null, so that a reader finds
      // "document" in every entry.
      if (document)
        j["document"] = {{"file", ShownPath(document->StorageName().str())},
                         {"path", document->StorageName().str()}};
      else
        j["document"] = nullptr;
      j["dirtyInMemory"] = item->IsDirtyInMemory() != 0;
      j["root"] = item->IsRoot() != 0;
      j["cfoType"] = item->IsCFOType() != 0;
      j["fileType"] = node.fileType;
      j["itemType"] = node.itemType;
      j["classBehavior"] = node.classBehavior;
      j["uuid"] = node.uuid;
      j["designCompareFlag"] = item->GetDesignCompareFlag() != 0;
      if (childCount >= 0) j["children"] = childCount;
      // Tests whether a state is there, not its value, so an item in state 0 still shows it. An
      // empty PDM name is left out.
      if (node.pdmState) j["pdmState"] = *node.pdmState;
      if (!node.pdmName.empty()) j["pdmName"] = node.pdmName;
      json.push_back(std::move(j));
      continue;
    }
    std::cout << EscapeControl(node.name) << "\n"
              << "  real full name   " << EscapeControl(node.fullPath) << "\n"
              << "  dirty in memory  " << int(item->IsDirtyInMemory()) << "\n"
              << "  root             " << item->IsRoot() << "\n"
              << "  CFO type         " << item->IsCFOType() << "\n"
              << "  file type        " << EscapeControl(node.fileType) << "\n"
              << "  item type        " << EscapeControl(node.itemType) << "\n"
              << "  class behaviour  " << EscapeControl(node.classBehavior) << "\n"
              << "  UUID             " << EscapeControl(node.uuid) << "\n"
              << "  children         "
              << (childCount >= 0 ? std::to_string(childCount) : std::string("unavailable"))
              << "\n";
    if (node.pdmState) std::cout << "  PDM state        " << *node.pdmState << "\n";
    if (!node.pdmName.empty())
      std::cout << "  PDM name         " << EscapeControl(node.pdmName) << "\n";
  }
  if (options.format == OutputFormat::Json) {
    // The items go into the envelope after the loop, so a document with no items still gives an
    // "items" array, an empty one.
    nlohmann::ordered_json out = JsonEnvelope();
    out["items"] = std::move(json);
    WriteJson(std::cout, out);
  }
  return session.Finish() ? kExitOk : kExitFailed;
}
