/*
 * Keeps a mapping-dirty flag and announces its change from clean to dirty to the callbacks of the
 * document. The get, set and reset methods first ask IsRootItem: a root item, or an object without
 * item, uses its own _mappingDirty, while a component item passes the call on to the property of
 * its document. The hook registers the extension for the object types it serves, together with the
 * event class whose name the dispatch uses.
 */
#include "VOREPdiDBProperty.h"

#include "VORCallbackManager.h"
#include "VORDictionary.h"
#include "VORDocument.h"
#include "VORDocumentNotification.h"
#include "VORIDBItemInt.h"
#include "VORPdiServicesLoad.h"

namespace {

constexpr const char* kFramework = "VORTrellanIntegration";

VORBaseUnknown* MakeProperty(VORBaseUnknown* object) {
  return new VOREPdiDBProperty(object);
}

void RegisterProperty() {
  for (const char* type : {"VORDocument", "ASMPRODUCT", "VORxPDMInternalDescriptor", "VORDrawing",
                           "VORProduct", "VORPart", "Sheet", "VOREDBItemInt_Unreachable"})
    VORDictionary::Register("VOREPdiDBProperty", 2, type, VORIDBProperty::IID(), &MakeProperty,
                            nullptr, kFramework);
  VORNotificationClasses::Register(VOREPdiDBPropertyPDI_FirstMappingDirtyEvt::MetaObject(),
                                   kFramework);
}

// After the item model (10), whose unload removes the framework's registrations.
VORPdiServicesHook hook(12, "item property", &RegisterProperty, nullptr);

} // namespace

VOREPdiDBPropertyPDI_FirstMappingDirtyEvt::~VOREPdiDBPropertyPDI_FirstMappingDirtyEvt() = default;

VOREPdiDBProperty::VOREPdiDBProperty(VORBaseUnknown* object) : VORExtension(object) {}
VOREPdiDBProperty::~VOREPdiDBProperty() = default;

bool VOREPdiDBProperty::IsRootItem() {
  VORIDBItemInt_var item(Object());
  // An object without item keeps its own flag.
  return !item || item->IsRoot() != 0;
}

VORIDBProperty_var VOREPdiDBProperty::DocumentProperty() {
  VORIDBItemInt_var item(Object());
  VORDocument* document = item ? item->GetDocument() : nullptr;
  if (!document) return {};
  VORIDBProperty_var property(document);
  // When the document's property is this very object, passing the call on would recurse without
  // end. The empty result makes GetMappingDirty answer 0 and leaves the set and reset calls
  // without effect.
  if (property.get() == static_cast<VORIDBProperty*>(this)) return {};
  return property;
}

short VOREPdiDBProperty::GetMappingDirty() {
  if (IsRootItem()) return _mappingDirty;
  VORIDBProperty_var property = DocumentProperty();
  return property ? property->GetMappingDirty() : 0;
}

void VOREPdiDBProperty::SetMappingDirty() {
  if (!IsRootItem()) {
    if (VORIDBProperty_var property = DocumentProperty()) property->SetMappingDirty();
    return;
  }
  // The flag is raised before the dispatch, so a callback that calls SetMappingDirty again finds
  // old == 1 and returns without a second notification. ResetMappingDirty makes the next set
  // announce again.
  short old = _mappingDirty;
  _mappingDirty = 1;
  // Announced once per change from clean to dirty.
  if (old != 0) return;
  VORIDBItemInt_var item(Object());
  VORDocument* document = item ? item->GetDocument() : nullptr;
  if (!document || document->IsNull()) return;
  VORCallbackManager* manager = GetDefaultCallbackManager(document);
  if (!manager) return;
  VORVar<VORFirstModificationNotification> notification(new VORFirstModificationNotification);
  notification->FeedDocument(document);
  manager->DispatchCallbacks(GetFirstMappingDirtyEventName(), notification.get(), document);
}

void VOREPdiDBProperty::ResetMappingDirty() {
  if (IsRootItem()) {
    _mappingDirty = 0;
    return;
  }
  if (VORIDBProperty_var property = DocumentProperty()) property->ResetMappingDirty();
}

const char* VOREPdiDBProperty::GetFirstMappingDirtyEventName() {
  return VOREPdiDBPropertyPDI_FirstMappingDirtyEvt::ClassName();
}
