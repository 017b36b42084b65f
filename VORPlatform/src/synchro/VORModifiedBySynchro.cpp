#include "VORIModifiedBySynchro.h"

#include "VORDictionary.h"
#include "VORDocument.h"
#include "VORLoadHooks.h"

namespace {

class ModifiedBySynchro : public VORExtension, public VORIModifiedBySynchro {
public:
  explicit ModifiedBySynchro(VORBaseUnknown* document) : VORExtension(document) {}
  const char* IsA() const override { return "VORModifiedBySynchro"; }

  int IsModifiedBySynchro() override {
    auto* document = dynamic_cast<VORDocument*>(Object());
    return document && document->GetDirtyStatus() == VOROmbDocModifiedBySynchro ? 1 : 0;
  }
  HRESULT TakeOverSynchroModifications() override {
    auto* document = dynamic_cast<VORDocument*>(Object());
    if (!document || document->IsNull()) return E_FAIL;
    document->SetModifiedInMemory(true);
    document->SetDirtyStatus(VOROmbDocModified);
    return S_OK;
  }

protected:
  VOR_QUERY_OWN(VORBaseUnknown, VORIModifiedBySynchro)
};

VORBaseUnknown* Create(VORBaseUnknown* document) {
  return new ModifiedBySynchro(document);
}

bool IsModifiedBySynchro(VORBaseUnknown* object) {
  auto* document = dynamic_cast<VORDocument*>(object);
  return document && !document->IsNull() &&
         document->GetDirtyStatus() == VOROmbDocModifiedBySynchro;
}

void Load() {
  VORDictionary::Register("VORModifiedBySynchro", 2, "VORDocument", VORIModifiedBySynchro::IID(),
                          &Create, &IsModifiedBySynchro, "VORSynchro");
}
VORPlatformHook hook(70, "synchronised modifications", &Load, nullptr);

} // namespace
