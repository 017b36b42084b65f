// The item model's classes in the host dictionary: the item kinds beside the
// host objects they stand for, and the components the library creates.
#include "VORDictionary.h"
#include "VOREDBChildrenInt.h"
#include "VOREDBItemInt_ASMProduct.h"
#include "VORPdiEventNotification.h"
#include "VORPdiItemKinds.h"
#include "VORPdiServicesLoad.h"

namespace {

// Unloading removes registrations by this name alone, so a class registered under another name
// would stay behind.
constexpr const char* kFramework = "VORTrellanIntegration";

// One factory for all the extension kinds: each instantiation has the plain function signature
// that the dictionary takes, and wraps the host object it is given.
template <class Kind> VORBaseUnknown* MakeExtension(VORBaseUnknown* object) {
  return new Kind(object);
}

// This factory and the next two ignore their argument, because components stand alone and have no
// host object.
VORBaseUnknown* MakeChildrenList(VORBaseUnknown*) {
  return new VOREDBChildrenInt;
}
VORBaseUnknown* MakeProxy(VORBaseUnknown*) {
  return new VOREDBItemInt_Proxy;
}
VORBaseUnknown* MakeUnreachable(VORBaseUnknown*) {
  return new VOREDBItemInt_Unreachable("");
}

// Adapts the shared precondition, which answers a number, to the bool callback of the dictionary,
// and fixes the interface asked about.
bool ComponentPrecondition(VORBaseUnknown* object) {
  return VOREDBItemInt_ASMProduct_PreCond(object, VORIDBItemInt::IID()) != 0;
}

void RegisterItemModel() {
  // The components' own late types, so that extensions can be hung on them.
  VORLateTypes::Declare("VOREDBChildrenInt", nullptr);
  VORLateTypes::Declare("VOREDBItemInt_Unreachable", nullptr);
  // This name must equal both the string that the proxy's IsA answers and the type its
  // registration below is bound to.
  VORLateTypes::Declare("Proxy", nullptr);

  const VORIID& item = VORIDBItemInt::IID();
  VORDictionary::Register("VOREDBChildrenInt", 1, "VORNull", VORIDBChildrenInt::IID(),
                          &MakeChildrenList, nullptr, kFramework);
  // The only registration with a precondition, because not every ASMPRODUCT object is a component:
  // one that is a document's root product is represented by the document's item.
  VORDictionary::Register("VOREDBItemInt_ASMProduct", 2, "ASMPRODUCT", item,
                          &MakeExtension<VOREDBItemInt_ASMProduct>, &ComponentPrecondition,
                          kFramework);
  // The general document kind. Drawings, parts and products have registrations of their own below,
  // under their own type names.
  VORDictionary::Register("VOREDBItemInt_Doc", 2, "VORDocument", item,
                          &MakeExtension<VOREDBItemInt_Doc>, nullptr, kFramework);
  VORDictionary::Register("VOREDBItemInt_DocDescriptor", 2, "VORPdiLUMFenwickDocDesc", item,
                          &MakeExtension<VOREDBItemInt_DocDescriptor>, nullptr, kFramework);
  VORDictionary::Register("VOREDBItemInt_DocDrawing", 2, "VORDrawing", item,
                          &MakeExtension<VOREDBItemInt_DocDrawing>, nullptr, kFramework);
  VORDictionary::Register("VOREDBItemInt_DocPart", 2, "VORPart", item,
                          &MakeExtension<VOREDBItemInt_DocPart>, nullptr, kFramework);
  VORDictionary::Register("VOREDBItemInt_DocProduct", 2, "VORProduct", item,
                          &MakeExtension<VOREDBItemInt_DocProduct>, nullptr, kFramework);
  // VORPdiItemManager depends on this entry: it creates such a descriptor for a file on disk and
  // then queries it for its item interface.
  VORDictionary::Register("VOREDBItemInt_FileDesc", 2, "VORxPDMInternalDescriptor", item,
                          &MakeExtension<VOREDBItemInt_FileDesc>, nullptr, kFramework);
  VORDictionary::Register("VOREDBItemInt_Proxy", 1, "Proxy", item, &MakeProxy, nullptr, kFramework);
  VORDictionary::Register("VOREDBItemInt_Sheet", 2, "Sheet", item,
                          &MakeExtension<VOREDBItemInt_Sheet>, nullptr, kFramework);
  VORDictionary::Register("VOREDBItemInt_Unreachable", 1, "VORNull", item, &MakeUnreachable,
                          nullptr, kFramework);

  VORNotificationClasses::Register(VORPdiEventNotification::MetaObject(), kFramework);
}

void UnregisterItemModel() {
  // The framework's registrations all go at once; this hook runs last.
  VORDictionary::UnregisterFramework(kFramework);
  VORNotificationClasses::UnregisterFramework(kFramework);
}

// The unload here must come after the item manager's, whose tables still hold items of the classes
// registered above.
VORPdiServicesHook hook(10, "item model registrations", &RegisterItemModel, &UnregisterItemModel);

} // namespace
