#include "VORPrdWorkModeServices.h"

#include "VORDictionary.h"
#include "VORDocument.h"
#include "VORLoadHooks.h"
#include "VORSessionChanges.h"

namespace {

constexpr const char* kFramework = "VORPlatform.ProductWorkModes";

// The work mode of one root product, kept by an extension of the product so
// that it lives and dies with the loaded document.
class VORIPrdWorkMode : public virtual VORBaseUnknown {
public:
  VOR_DECLARE_IID(VORIPrdWorkMode)
  virtual const VORUnicodeString& Mode() = 0;
  virtual void SetMode(const VORUnicodeString& mode) = 0;
};
using VORIPrdWorkMode_var = VORVar<VORIPrdWorkMode>;

class VORPrdWorkModeExtension : public VORExtension, public VORIPrdWorkMode {
public:
  explicit VORPrdWorkModeExtension(VORBaseUnknown* product, VORUnicodeString mode)
      : VORExtension(product), _mode(std::move(mode)) {}
  const char* IsA() const override { return "VORPrdWorkModeExtension"; }
  const VORUnicodeString& Mode() override { return _mode; }
  void SetMode(const VORUnicodeString& mode) override { _mode = mode; }

protected:
  VOR_QUERY_OWN(VORBaseUnknown, VORIPrdWorkMode)

private:
  VORUnicodeString _mode;
};

// Only the root product of a product document that is still loaded has a
// work mode.
VORDocument* RootProductDocument(VORBaseUnknown* object) {
  auto* product = dynamic_cast<VORPrdObject*>(object);
  if (!product || product->GetRole() != VORPrdObject::Role::Reference) return nullptr;
  VORDocument* document = product->GetOwnerDocument();
  if (!document || document->IsNull() || !document->IsAKindOf("VORProduct")) return nullptr;
  return document->GetRootProduct() == product ? document : nullptr;
}

bool HasWorkMode(VORBaseUnknown* object) {
  return RootProductDocument(object) != nullptr;
}

VORBaseUnknown* CreateWorkMode(VORBaseUnknown* object) {
  VORDocument* document = RootProductDocument(object);
  if (!document) return nullptr;
  return new VORPrdWorkModeExtension(object, document->IsSaved()
                                                 ? VORPrdWorkModeServices::VisuMode
                                                 : VORPrdWorkModeServices::ProdMode);
}

VORIPrdWorkMode_var WorkModeOf(const VORIProduct_var& product) {
  if (!product) return {};
  VORBaseUnknown* object = product.get();
  // A product whose document left the session keeps no mode.
  if (!RootProductDocument(object)) return {};
  return VORIPrdWorkMode_var(object);
}

void Load() {
  VORDictionary::Register("VORPrdWorkModeExtension", 2, "ASMPRODUCT", VORIPrdWorkMode::IID(),
                          &CreateWorkMode, &HasWorkMode, kFramework);
}
void Unload() {
  VORDictionary::UnregisterFramework(kFramework);
}
VORPlatformHook hook(60, "product work modes", &Load, &Unload);

} // namespace

HRESULT VORPrdWorkModeServices::CurrentWorkMode(const VORIProduct_var& product,
                                                VORUnicodeString& mode) {
  VORIPrdWorkMode_var workMode = WorkModeOf(product);
  if (!workMode) return E_FAIL;
  mode = workMode->Mode();
  return S_OK;
}

HRESULT VORPrdWorkModeServices::ChangeWorkMode(const VORIProduct_var& product,
                                               const VORUnicodeString& mode) {
  if (!(mode == VisuMode) && !(mode == ProdMode)) return E_INVALIDARG;
  VORIPrdWorkMode_var workMode = WorkModeOf(product);
  if (!workMode) return E_FAIL;
  if (workMode->Mode() == mode) return S_FALSE;
  workMode->SetMode(mode);
  VORNoteSessionChange();
  return S_OK;
}
