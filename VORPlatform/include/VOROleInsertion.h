// Embedded (OLE) objects. A document offers VORIOleInsertion for the objects
// embedded in it; a drawing view lists its own through VORIView
// (VORDftGenView.h). Each object is linked to a file whose path the host's
// path query gives.
#pragma once

#include "VORExport.h"

#include "VORBaseUnknown.h"
#include "VORList.h"
#include "VORResult.h"
#include "VORUnicodeString.h"

// One embedded (OLE) object and the file it holds.
class VOR_EXPORT VORIOleObject : public virtual VORBaseUnknown {
public:
  VOR_DECLARE_IID(VORIOleObject)
  // The real path of the linked file; E_FAIL and an empty path when the
  // object is linked to no file.
  virtual HRESULT GetLinkedFilePath(VORUnicodeString& path) = 0;
};
using VORIOleObject_var = VORVar<VORIOleObject>;

// The embedded (OLE) objects of a document.
class VOR_EXPORT VORIOleInsertion : public virtual VORBaseUnknown {
public:
  VOR_DECLARE_IID(VORIOleInsertion)
  // The embedded objects in file order (new objects on every call).
  virtual HRESULT GetEmbeddedObjects(VORListValVORBaseUnknown_var& objects) = 0;
};
using VORIOleInsertion_var = VORVar<VORIOleInsertion>;

// The host's path query for an OLE-linked object: 0 and the linked file's
// path; E_INVALIDARG for a null object or one that is not embedded, E_FAIL
// when it is linked to no file (path emptied in both cases).
VOR_EXPORT HRESULT VORGetOleLinkedFilePath(VORBaseUnknown* object, VORUnicodeString& path);

// A new embedded object linked to path, owned by holder (which it keeps
// alive). For the host's own object kinds.
VOR_EXPORT VORBaseUnknown_var VORMakeOleObject(VORBaseUnknown* holder,
                                               const VORUnicodeString& path);
