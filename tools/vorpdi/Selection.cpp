/*
 * Replays a list of selected paths in an editor and prints what the engine adapter then reports as
 * the current item, items and documents. The paths are selected first and the adapter is asked
 * afterwards, so its answers reflect the whole selection. Both output formats describe an item
 * through the same StructureWalker call.
 */
#include "Selection.h"

#include "Output.h"
#include "Session.h"
#include "Walk.h"

#include "VORApplicationFrame.h"
#include "VORDocument.h"
#include "VORFrmEditor.h"
#include "VORPdiEngineAdapterInt.h"
#include "VORSelection.h"

#include <nlohmann/json.hpp>

#include <iostream>

namespace {

TreeNode Describe(const VORIDBItemInt_var& item) {
  TreeNode node;
  StructureWalker::Describe(item, node);
  return node;
}

// An empty handle becomes JSON null, which is how a selection without a current item shows up.
nlohmann::ordered_json ItemJson(const VORIDBItemInt_var& item) {
  if (!item) return nullptr;
  TreeNode node = Describe(item);
  return {{"name", node.name},
          {"file", node.fullPath},
          {"path", node.realPath},
          {"itemType", node.itemType},
          {"kind", item->IsA()}};
}

// The text counterpart of ItemJson, with "(none)" for an empty handle.
std::string ItemText(const VORIDBItemInt_var& item) {
  if (!item) return "(none)";
  TreeNode node = Describe(item);
  return EscapeControl(node.name) + "  " + EscapeControl(node.itemType) + "  " +
         EscapeControl(node.fullPath) + "  (" + item->IsA() + ")";
}

} // namespace

// The session must already be started and hold at least one document, as the first one is opened
// without a check. Any further documents get no editor here.
int RunItemsSelection(const Options& options, ToolSession& session) {
  // Selections live in editors, and editors in the application frame.
  VORApplicationFrame::CreateFrame();
  VORFrmLayout* layout = VORFrmLayout::GetCurrentLayout();
  // A missing layout and an editor that fails to open both leave the window null and share one
  // error.
  VORFrmWindow* window = layout ? layout->OpenEditor(session.Documents().front()) : nullptr;
  if (!window) {
    session.Fail(options.files.front() + ": cannot be shown in an editor");
    return kExitFailed;
  }
  // The order of the paths counts, because the last one selected is reported first. The first path
  // that can't be selected ends the run before anything is printed.
  for (const std::string& path : options.select) {
    VORUnicodeString error;
    if (FAILED(VORSelectPath(window->GetEditor(), path, error))) {
      session.Fail("--select " + path + ": " + error.str());
      return kExitFailed;
    }
  }

  VORPdiEngineAdapterInt adapter;
  VORIDBItemInt_var current;
  adapter.GetCurrentItem(current);
  VORListValVORBaseUnknown_var items;
  adapter.GetCurrentItems(items);
  VORListPtrVORDocument documents;
  adapter.GetCurrentDocsAsItems(documents);

  if (options.format == OutputFormat::Json) {
    nlohmann::ordered_json json;
    json["format"] = 1;
    // The paths are echoed as given, in the order of selection, while currentItems keeps the
    // adapter's order.
    json["selection"] = options.select;
    json["currentItem"] = ItemJson(current);
    json["currentItems"] = nlohmann::ordered_json::array();
    for (const VORBaseUnknown_var& item : items)
      json["currentItems"].push_back(ItemJson(VORIDBItemInt_var(item)));
    json["currentDocuments"] = nlohmann::ordered_json::array();
    for (VORDocument* document : documents)
      json["currentDocuments"].push_back(ItemJson(VORIDBItemInt_var(document)));
    WriteJson(std::cout, json);
    return session.Finish() ? kExitOk : kExitFailed;
  }

  std::cout << "selection (last selected last)\n";
  // An empty path stands for the root and is spelled out, since the line would otherwise look
  // blank.
  for (const std::string& path : options.select)
    std::cout << "  " << (path.empty() ? "(root)" : EscapeControl(path)) << "\n";
  std::cout << "current item\n  " << ItemText(current) << "\n";
  std::cout << "current items (last selected first)\n";
  if (items.Size() == 0) std::cout << "  (none)\n";
  for (const VORBaseUnknown_var& item : items)
    std::cout << "  " << ItemText(VORIDBItemInt_var(item)) << "\n";
  std::cout << "current documents\n";
  // An empty list is stated in the text output; in the JSON it is simply an empty array.
  if (documents.Size() == 0) std::cout << "  (none)\n";
  for (VORDocument* document : documents)
    std::cout << "  " << ItemText(VORIDBItemInt_var(document)) << "\n";
  return session.Finish() ? kExitOk : kExitFailed;
}
