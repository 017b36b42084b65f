// Late types and the host dictionary.
//
// Late types form a tree of names ("VORPart" -> "VORDocument"). The dictionary
// maps (late type, interface) to the class that implements the interface for
// objects of that type: kind 2 classes are extensions the host creates beside
// an object on its first query, kind 1 classes are components created by name.
#pragma once

#include "VORExport.h"

#include "VORBaseUnknown.h"

#include <string>

// The registry of late type names and their parents (IsAKindOf follows it).
class VOR_EXPORT VORLateTypes {
public:
  // Declares a late type and its parent (empty or null for a root type).
  static void Declare(const char* typeName, const char* parentName);
  // The parent of a late type, or null when it has none or is unknown.
  static const char* Parent(const char* typeName);
  static bool IsAKindOf(const char* typeName, const char* ancestorName);
  // Drops every declaration (platform unload).
  static void Clear();
};

using VORExtensionFactory = VORBaseUnknown* (*)(VORBaseUnknown* object);
using VORPrecondition = bool (*)(VORBaseUnknown* object);

// One extension an object owns: the extension class and its instance.
struct VOR_EXPORT VORExtensionSlot {
  const void* classKey;
  VORBaseUnknown* extension;
};

// The dictionary of extensions: (late type, interface) to the extension class
// that implements it, with kind, factory and precondition.
class VOR_EXPORT VORDictionary {
public:
  // Registers that objects of lateType answer iid through className.
  // kind 2: factory(object) creates the extension of that object, once, when the
  //         precondition (if any) accepts the object.
  // kind 1: factory(nullptr) creates a new component (CreateInstance).
  static void Register(const char* className, int kind, const char* lateType, const VORIID& iid,
                       VORExtensionFactory factory, VORPrecondition precondition = nullptr,
                       const char* framework = "VORTrellanIntegration");
  // Removes every registration of a framework (library unload).
  static void UnregisterFramework(const char* framework);
  static void Clear();

  // Creates a new object of a kind 1 class and queries it for iid.
  static HRESULT CreateInstance(const char* className, const VORIID& iid, void** out);
  template <class I> static VORVar<I> Create(const char* className) {
    void* out = nullptr;
    if (FAILED(CreateInstance(className, I::IID(), &out))) return {};
    return VORVar<I>::Adopt(static_cast<I*>(out));
  }

  // Number of registrations (tests).
  static int Count();

private:
  friend class VORBaseUnknown;
  // The extension of object that answers iid, created when needed; null when the
  // dictionary has none or every candidate's precondition refuses the object.
  static VORBaseUnknown* FindExtension(VORBaseUnknown* object, const VORIID& iid);
};
