// The document reader on any bytes. The input is a document file placed in a
// copy of the bundled example workspace, so that it can place and link the
// example's documents. What opens is asked for every item and its children,
// saved as a copy, and the copy opens again and saves to the same bytes.
#include "FuzzFolder.h"

#include "VORDocument.h"
#include "VORDocumentServices.h"
#include "VOREDBItemIntAdapter.h"
#include "VORIDBChildrenInt.h"
#include "VORLoadHooks.h"
#include "VORPdiItemResolution.h"
#include "VORPdiServicesLoad.h"
#include "VORSession.h"
#include "VORSystemServices.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#ifndef VOR_SOURCE_DIR
#define VOR_SOURCE_DIR "."
#endif

namespace {

// Every answer of an item; the answers themselves are not checked, only that
// asking never fails badly.
void Ask(VORIDBItemInt* item) {
  item->GetDocument();
  item->IsDirtyInMemory();
  item->GetRealFullName();
  item->IsRoot();
  item->IsCFOType();
  item->GetFileType();
  item->GetItemType();
  item->GetClassBehavior();
  item->GetUUID();
  item->GetDesignCompareFlag();
}

void AskEverything(VORDocument* document) {
  VORListValVORBaseUnknown_var items;
  if (FAILED(VORPdiGetAllDBItemOfDocument(document, items))) return;
  VOREDBItemIntAdapter::SetChildrenLoadMode(1);
  for (const VORBaseUnknown_var& unknown : items) {
    VORIDBItemInt_var item(unknown);
    if (!item) continue;
    Ask(item.get());
    VORIDBChildrenInt_var children;
    if (FAILED(item->GetChildren(children)) || !children) continue;
    for (int i = 1; i <= children->Size(); ++i) {
      VORIDBItemInt_var child;
      if (FAILED(children->GetChild(i, child)) || !child) continue;
      Ask(child.get());
      children->GetLinkType(i);
      children->GetInstanceName(i);
      children->GetQuantity(i);
      children->GetPosition(i);
    }
  }
  VOREDBItemIntAdapter::SetChildrenLoadMode(0);
}

std::string Saved(VORDocument* document, const std::string& path) {
  if (FAILED(VORDocumentServices::SaveAs(document, path, document->GetType(), 1))) return {};
  std::string content;
  if (FAILED(VORReadFile(path, content))) __builtin_trap();
  return content;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::error_code ec;
  std::filesystem::copy(VOR_SOURCE_DIR "/examples/workspace", TargetFolder("document_fuzz"),
                        std::filesystem::copy_options::recursive, ec);
  if (ec) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  // The extension follows the type the input names, so that most inputs get
  // past the type check.
  const char* extension = input.find("VORDrawing") != std::string_view::npos ? "vordrawing"
                          : input.find("VORPart") != std::string_view::npos  ? "vorpart"
                                                                             : "vorproduct";
  const std::string file = TargetFolder("document_fuzz") + "/fuzzed." + extension;
  if (FAILED(VORWriteFileAtomic(file, std::string(input)))) std::abort();
  if (FAILED(VORPlatformLoad()) || FAILED(VORPdiServicesLoad())) std::abort();

  VORDocument* document = nullptr;
  if (SUCCEEDED(VORDocumentServices::Open(file, document))) {
    if (!document) __builtin_trap();
    AskEverything(document);
    const std::string copy = TargetFolder("document_fuzz") + "/copy." + extension;
    const std::string again = TargetFolder("document_fuzz") + "/again." + extension;
    std::string first = Saved(document, copy);
    if (!first.empty()) {
      VORSession::GetPtrSession()->UnloadAll();
      VORDocument* reopened = nullptr;
      // What was saved opens again and saves to the same bytes.
      if (FAILED(VORDocumentServices::Open(copy, reopened)) || !reopened) __builtin_trap();
      AskEverything(reopened);
      if (Saved(reopened, again) != first) __builtin_trap();
    }
  } else if (VORDocumentServices::GetLastError().IsEmpty()) {
    __builtin_trap(); // a refusal names its reason
  }
  VORPdiServicesUnload();
  VORPlatformUnload();
  return 0;
}
