// Representations of products. A reference product can carry named
// representations, each showing one or more documents (a visualisation file,
// a drawing, ...). GetBagOfReps hands out a product's representation set;
// each representation lists its associated objects: the identifiers
// (VORIDocId of the "File" environment, the identifier string is the real
// path) of the documents it shows, with their names.
//
// The bag and its representations are snapshots: they hold no reference on
// the product or its document and stay readable after the document left.
#pragma once

#include "VORExport.h"

#include "VORBaseUnknown.h"
#include "VORDocument.h"
#include "VORList.h"
#include "VORProduct.h"
#include "VORResult.h"
#include "VORUnicodeString.h"

class VORIPrdRepresentation;
using VORIPrdRepresentation_var = VORVar<VORIPrdRepresentation>;

// One representation. The object is also a VORILinkableObject: the document
// that holds it is the loaded document of its first associated document (null
// while that document is not in the session).
class VOR_EXPORT VORIPrdRepresentation : public virtual VORBaseUnknown {
public:
  VOR_DECLARE_IID(VORIPrdRepresentation)
  virtual HRESULT GetName(VORUnicodeString& name) = 0;
  // The associated objects (document identifiers) and, in step, their names
  // (the file names of the documents). Both lists are emptied first. An empty
  // list when the bag was made without associated objects.
  virtual HRESULT GetAssociatedObjects(VORListValVORBaseUnknown_var& objects,
                                       VORListValVORUnicodeString& names) = 0;
};

// The representation set of a product, in the order the product lists them.
class VOR_EXPORT VORIProductRep : public virtual VORBaseUnknown {
public:
  VOR_DECLARE_IID(VORIProductRep)
  virtual int GetCount() = 0;
  // The representations (VORIPrdRepresentation objects), list emptied first.
  virtual HRESULT GetRepresentations(VORListValVORBaseUnknown_var& representations) = 0;
  // The first representation of that name (case counts); E_FAIL and null when
  // there is none.
  virtual HRESULT GetRepresentation(const VORUnicodeString& name,
                                    VORIPrdRepresentation_var& representation) = 0;
};
using VORIProductRep_var = VORVar<VORIProductRep>;

// The representation set of a product.
//   mode 0: the representations of the product's reference (an instance shows
//           those of the product it places; an instance whose reference is not
//           loaded has none);
//   mode 1: the product's own only (an instance has none).
//   withAssociatedObjects 1: each representation lists its documents; 0: names
//           only.
//   defaultOnly 1: only the representations named "Default".
// A null handle for a null product, an object that is not one of the host's
// products, or an unknown mode.
VOR_EXPORT VORIProductRep_var GetBagOfReps(const VORIProduct_var& product, int mode,
                                           int withAssociatedObjects, int defaultOnly);

// The name of a product's default representation.
inline constexpr const char* VORPrdDefaultRepresentationName = "Default";
