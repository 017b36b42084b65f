// Items of objects inside documents: components defined in a product document,
// and drawing sheets.
#include "VORDocument.h"
#include "VORDrawing.h"
#include "VOREDBChildrenInt.h"
#include "VOREDBItemInt_ASMProduct.h"
#include "VORPdiItemKinds.h"
#include "VORPdiPerfoManager.h"
#include "VORPdiServicesLoad.h"
#include "VORPdiStructureRoutines.h"
#include "VORProduct.h"
#include "VORSystemServices.h"

#include <optional>

namespace {

// The document that holds an object living in a loaded document.
VORDocument* HoldingDocument(VORBaseUnknown* object) {
  VORILinkableObject_var linkable(object);
  // Objects without the linkable interface give null, which GetDocument of components and sheets
  // passes on to its callers.
  return linkable ? linkable->GetDocument() : nullptr;
}

VORUnicodeString DocumentItemType(VORDocument* document) {
  VORIDBItemInt_var item(document);
  return item ? item->GetItemType() : VORUnicodeString();
}

VORUnicodeString DocumentItemUUID(VORDocument* document) {
  VORIDBItemInt_var item(document);
  return item ? item->GetUUID() : VORUnicodeString();
}

VORUnicodeString OwnUUID(VORBaseUnknown* object) {
  VORIUuid_var uuidInterface(object);
  VORUuid uuid;
  // An object without an identifier and a failed read both give an empty text, so callers cannot
  // tell the two apart.
  if (!uuidInterface || FAILED(uuidInterface->GetUuid(uuid))) return {};
  return uuid.UUID_to_chaine();
}

// "BRASK_FENWICK_DRLINK", read once per load of the library.
std::optional<VORUnicodeString>& DrawingLinkSwitch() {
  // A static inside the function is built on first use, so it is ready whatever the order in which
  // file-level objects such as the hook are built. No value means not read yet; an empty text
  // means read and found empty.
  static std::optional<VORUnicodeString> value;
  return value;
}

bool ViewLinksOnlyOnTheDrawing() {
  std::optional<VORUnicodeString>& value = DrawingLinkSwitch();
  if (!value) {
    VORUnicodeString text;
    VORGetEnv("BRASK_FENWICK_DRLINK", text);
    // Stored even when empty, so an unset variable is not looked up again at each question.
    value = text;
  }
  // Case does not matter: "dronly" matches too. Other texts, the empty one included, keep the view
  // links on the sheets.
  return value->ToUpper() == "DRONLY";
}

void ForgetDrawingLinkSwitch() {
  DrawingLinkSwitch().reset();
}
// One function serves both callbacks, as resetting an empty value does nothing. After a reset the
// next question reads the environment again.
VORPdiServicesHook hook(60, "sheet item switch", &ForgetDrawingLinkSwitch,
                        &ForgetDrawingLinkSwitch);

} // namespace

// ---- Components ----------------------------------------------------------------------

int VOREDBItemInt_ASMProduct_PreCond(VORBaseUnknown* object, const VORIID& iid) {
  // Other interfaces are refused before any product is looked up.
  if (!(iid == VORIDBItemInt::IID() || iid == "VORIAPdiDBItem")) return 0;
  VORIProduct_var product(object);
  if (!product) return 0;
  VORIProduct_var reference;
  // Only a product that is its own reference passes; an instance leads to a different product and
  // is refused.
  if (FAILED(product->GetReferenceProduct(reference)) || !reference || !(reference == product))
    return 0;
  VORDocument* document = HoldingDocument(reference.get());
  if (!document) return 0;
  VORIProduct_var root = PrdGiveDocRootProduct(document);
  if (!root) return 0;
  // The root is refused because it stands for the whole document. With root A defining component
  // B, B gives 1, A gives 0, and an instance of B has already given 0 above.
  return root == reference ? 0 : 1;
}

VORDocument* VOREDBItemInt_ASMProduct::GetDocument() {
  return HoldingDocument(Object());
}

HRESULT VOREDBItemInt_ASMProduct::GetChildren(VORIDBChildrenInt_var& children) {
  VORPdiPerfoInstance timer("VORIDBItemInt", "ASMProduct::GetChildren");
  return CachedChildren(children, [this](VORIDBChildrenInt_var& list) {
    VORIProduct_var product(Object());
    if (!product) return E_FAIL;
    return VORPdiGetChildren_ASMProduct(product, list);
  });
}

int VOREDBItemInt_ASMProduct::IsCFOType() {
  return GetExposeModeComponent() ? 1 : 0;
}

VORUnicodeString VOREDBItemInt_ASMProduct::GetItemType() {
  // With component exposure on, a component has a type of its own; otherwise it answers with the
  // type of its document. GetUUID follows the same mode, so type and identifier describe the same
  // thing.
  if (GetExposeModeComponent()) return "VORProduct_ASMPRODUCT";
  return DocumentItemType(GetDocument());
}

VORUnicodeString VOREDBItemInt_ASMProduct::GetUUID() {
  return AnswerInScope(ScopeAnswer::UUID, [this] {
    // With exposure off, two components defined in one document both give that document's UUID.
    if (!GetExposeModeComponent()) return DocumentItemUUID(GetDocument());
    VORIProduct_var product(Object());
    return product ? OwnUUID(product.get()) : VORUnicodeString();
  });
}

// ---- Sheets ----------------------------------------------------------------------------

VORDocument* VOREDBItemInt_Sheet::GetDocument() {
  return HoldingDocument(Object());
}

HRESULT VOREDBItemInt_Sheet::GetChildren(VORIDBChildrenInt_var& children) {
  VORPdiPerfoInstance timer("VORIDBItemInt", "Sheet::GetChildren");
  return CachedChildren(children, [this](VORIDBChildrenInt_var& list) {
    VORISheet_var sheet(Object());
    if (!sheet) return E_FAIL;
    VORIDBChildrenInt_var viewLinks, embeddedFiles;
    HRESULT hr = VORPdiGetChildren_Sheet(sheet, viewLinks, embeddedFiles);
    // Both lists must exist, even if empty, before they are merged; a missing one fails the whole
    // call instead of giving a partial list.
    if (FAILED(hr) || !viewLinks || !embeddedFiles) return E_FAIL;
    if (FAILED(VOREDBChildrenInt::Create(list))) return E_FAIL;
    // View links come before embedded files. With two view links and one embedded file the sheet
    // has three children, or just the file when the switch is DRONLY.
    if (!ViewLinksOnlyOnTheDrawing()) list->AppendChildren(viewLinks);
    list->AppendChildren(embeddedFiles);
    return S_OK;
  });
}

int VOREDBItemInt_Sheet::IsCFOType() {
  return GetExposeModeComponent() ? 1 : 0;
}

VORUnicodeString VOREDBItemInt_Sheet::GetItemType() {
  if (GetExposeModeComponent()) return "VORDrawing_Sheet";
  return DocumentItemType(GetDocument());
}

VORUnicodeString VOREDBItemInt_Sheet::GetUUID() {
  return AnswerInScope(ScopeAnswer::UUID, [this] {
    if (!GetExposeModeSheet()) return DocumentItemUUID(GetDocument());
    VORISheet_var sheet(Object());
    // An object that is not a sheet gives an empty text, not the UUID of its document.
    return sheet ? OwnUUID(sheet.get()) : VORUnicodeString();
  });
}
