// The automation extension of documents.
#include "VORIADocument.h"

#include "VORDictionary.h"
#include "VORDocument.h"
#include "VORLoadHooks.h"
#include "VORSystemServices.h"

namespace {

// Getters fetch the document anew through Document() and answer E_FAIL when the extended object is
// not a VORDocument. The string getters null their result first, so a failed call leaves no stale
// pointer for the caller to free.
class VORADocument : public VORBaseObject, public VORIADocument {
public:
  explicit VORADocument(VORBaseUnknown* document) : VORBaseObject(document) {}
  const char* IsA() const override { return "VORADocument"; }

  HRESULT get_FullName(VORBSTR& fullName) override {
    fullName = nullptr;
    VORDocument* document = Document();
    if (!document) return E_FAIL;
    return document->DisplayName().ConvertToBSTR(&fullName);
  }
  HRESULT get_Path(VORBSTR& path) override {
    path = nullptr;
    VORDocument* document = Document();
    if (!document) return E_FAIL;
    VORUnicodeString folder, fileName;
    // A document without a storage name skips the split, so folder stays empty and the caller gets
    // an empty string with S_OK, not a failure.
    if (!document->StorageName().IsEmpty()) VORSplitPath(document->StorageName(), folder, fileName);
    return folder.ConvertToBSTR(&path);
  }
  HRESULT get_Saved(unsigned char& saved) override {
    VORDocument* document = Document();
    if (!document) return E_FAIL;
    // Either sign of change is enough to answer 0; 1 needs both the in-memory flag clear and the
    // status at VOROmbDocNotModified.
    saved = document->IsModifiedInMemory() || document->GetDirtyStatus() != VOROmbDocNotModified
                ? 0
                : 1;
    return S_OK;
  }
  HRESULT get_ReadOnly(unsigned char& readOnly) override {
    VORDocument* document = Document();
    if (!document) return E_FAIL;
    readOnly = document->DocReadOnly() ? 1 : 0;
    return S_OK;
  }

protected:
  // VORBaseObject::get_Name uses this only until put_Name has stored a name.
  VORUnicodeString AutomationName() override {
    VORDocument* document = Document();
    return document ? VORGetFileName(document->DisplayName()) : VORUnicodeString();
  }
  VOR_QUERY_OWN(VORBaseObject, VORIADocument)

private:
  // The cast gives null for an object of another type, which is what callers test.
  VORDocument* Document() const { return dynamic_cast<VORDocument*>(Object()); }
};

VORBaseUnknown* CreateDocumentAutomation(VORBaseUnknown* document) {
  return new VORADocument(document);
}

void Load() {
  VORDictionary::Register("VORADocument", 2, "VORDocument", VORIADocument::IID(),
                          &CreateDocumentAutomation, nullptr, "VORAutomation");
}
VORPlatformHook hook(72, "document automation", &Load, nullptr);

} // namespace
