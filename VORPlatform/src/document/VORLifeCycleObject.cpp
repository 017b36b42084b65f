/*
 * Gives a document an extension through which it can be removed from its session. Load enters the
 * class in the dictionary under the LifeCycleObject interface, with CreateLifeCycle as its maker
 * and IsLiveDocument as its condition. Removal closes the document's editors, refuses when the
 * document is still needed, and otherwise unloads it together with the documents that its
 * departure leaves unneeded.
 */
#include "VORLifeCycleObject.h"

#include "VORDictionary.h"
#include "VORDocument.h"
#include "VORDocumentsUnloader.h"
#include "VORFrmEditor.h"
#include "VORLoadHooks.h"
#include "VORSession.h"

namespace {

class DocumentLifeCycle : public VORExtension, public LifeCycleObject {
public:
  explicit DocumentLifeCycle(VORBaseUnknown* document) : VORExtension(document) {}
  const char* IsA() const override { return "VORDocumentLifeCycle"; }

  HRESULT remove(int) override {
    auto* document = dynamic_cast<VORDocument*>(Object());
    if (!document) return E_FAIL;
    // Holds the document until the method returns, whatever the closing and unloading below
    // release.
    VORBaseUnknown_var keep(document);
    if (VORFrmLayout* layout = VORFrmLayout::GetCurrentLayout()) layout->CloseEditorsOf(document);
    VORSession* session = document->GetSession();
    // Already gone from the session counts as success, so a second removal does no harm.
    if (document->IsNull() || !session) return S_OK;
    // Catalogs stay for the catalog browser; locked and used documents are
    // still needed.
    if (document->IsAKindOf("catalog") || document->IsLocked() || document->IsPointedBy(1).Size())
      return S_FALSE;
    VORListPtrVORDocument leaving, unneeded;
    leaving.Append(document);
    VORDocumentsUnloader::CollectUnneededDocs(leaving, unneeded, nullptr);
    // The unneeded list holds plain pointers, so these handles keep its objects valid while the
    // loop below unloads them.
    VORListValVORBaseUnknown_var held;
    for (VORDocument* other : unneeded)
      held.Append(VORBaseUnknown_var(other));
    HRESULT result = session->UnloadDocument(document);
    // Unloading one document may have taken others with it, hence the fresh check before each.
    for (VORDocument* other : unneeded)
      if (!other->IsNull() && other->GetSession()) other->GetSession()->UnloadDocument(other);
    return result;
  }

protected:
  VOR_QUERY_OWN(VORBaseUnknown, LifeCycleObject)
};

VORBaseUnknown* CreateLifeCycle(VORBaseUnknown* document) {
  return new DocumentLifeCycle(document);
}

// A document that left the session has no life cycle any more.
bool IsLiveDocument(VORBaseUnknown* document) {
  return document && !document->IsNull();
}

void Load() {
  VORDictionary::Register("VORDocumentLifeCycle", 2, "VORDocument", LifeCycleObject::IID(),
                          &CreateLifeCycle, &IsLiveDocument, "VORLifeCycle");
}
VORPlatformHook hook(70, "document life cycle", &Load, nullptr);

} // namespace
