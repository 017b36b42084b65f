// Putting documents into a product structure, and what the host checks there.
//
// A father product (a reference product, or an instance, which stands for its
// reference) receives a new instance through its automation collection
// (VORIAProducts::AddComponent): the instance is named after the part number
// of what it places followed by "." and the first number no instance of that
// name in the father uses yet ("Bolt.3"), sits at the identity position, and
// marks the father's document modified; saving the document writes it.
//
// The host signals the refusals of AddComponent with VORHostError, to be
// caught in the caller's error frame.
#pragma once

#include "VORBaseUnknown.h"
#include "VORDocId.h"
#include "VORExport.h"
#include "VORList.h"
#include "VORProduct.h"
#include "VORReporter.h"
#include "VORResult.h"
#include "VORUnicodeString.h"

#include <stdexcept>
#include <string>

// An error the host raises inside its error frames. The host keeps the text
// of the last one raised, so that a caller whose frame turned it into a
// plain failure can still tell the user what was refused.
class VOR_EXPORT VORHostError : public std::runtime_error {
public:
  explicit VORHostError(const std::string& message);

  // The text of the last host error raised since the last Clear, or empty.
  static const std::string& Last();
  static void ClearLast();
};

// The container of a product's definition: the document that holds it.
class VOR_EXPORT VORIContainer : public virtual VORBaseUnknown {
public:
  VOR_DECLARE_IID(VORIContainer)
  // The document (no reference added), or null.
  virtual VORDocument* GetDocument() = 0;
};
using VORIContainer_var = VORVar<VORIContainer>;

// The product to place for a document: the root product of the part or
// product document the identifier designates, loaded when needed. E_FAIL
// (null) for another type, a file that cannot be loaded, a father that is
// not loaded or whose container is not the father's document.
VOR_EXPORT HRESULT ExtractProductFromDocId(VORIDocId* identifier, const VORUnicodeString& type,
                                           VORIContainer* container, VORIProduct* father,
                                           VORIProduct_var& product);

// Local references for documents the host does not place directly.
class VOR_EXPORT VORPrdServices {
public:
  // A local reference for a document the host does not place directly: a
  // component of the father's document, named after the file (unique in the
  // document), with a reference link to the file. E_FAIL (null) when the
  // file is not there or the father's reference is not in a loaded product
  // document.
  static HRESULT CreateLocalRefLinkedToDocId(VORIDocId* identifier, VORIProduct* father,
                                             VORIProduct_var& product);
};

// True when the product's reference is the root product of a part document.
VOR_EXPORT bool VORPrdIsAProductFromVORPart(VORIProduct* product);

// Error reporting of the product services.
class VOR_EXPORT VORPrdPrivateServices {
public:
  // Reports a product error in the session's reporter, against object (may
  // be null). E_INVALIDARG for a null error, E_FAIL without session.
  static HRESULT ReportError(VORError* error, VORBaseUnknown* object = nullptr);
};

// The part-number server of a root product: checks the product structure
// (the documents its instances place, down to the leaves) for two different
// documents that carry the same part number.
class VOR_EXPORT VORIPartNumberServer : public virtual VORBaseUnknown {
public:
  VOR_DECLARE_IID(VORIPartNumberServer)
  // 0 and conflict 1 when such documents were found (clashes, when given,
  // receives a line "part number: file, file" per part number), conflict 0
  // when not; E_FAIL when the structure cannot be read.
  virtual HRESULT Check(int& conflict, VORListValVORUnicodeString* clashes = nullptr) = 0;
};
using VORIPartNumberServer_var = VORVar<VORIPartNumberServer>;

// Offered by product objects.
class VOR_EXPORT VORINameServerAccess : public virtual VORBaseUnknown {
public:
  VOR_DECLARE_IID(VORINameServerAccess)
  // The part-number server of the product (a root product); E_FAIL (null)
  // for a product that is not a document's root.
  virtual HRESULT GetPartNumberServer(VORIPartNumberServer_var& server) = 0;
};
using VORINameServerAccess_var = VORVar<VORINameServerAccess>;

// The host's extension that answers VORINameServerAccess on products.
class VOR_EXPORT VORENameServerAccess : public VORExtension, public VORINameServerAccess {
public:
  explicit VORENameServerAccess(VORBaseUnknown* product) : VORExtension(product) {}
  const char* IsA() const override { return "VORENameServerAccess"; }
  HRESULT GetPartNumberServer(VORIPartNumberServer_var& server) override;

protected:
  VOR_QUERY_OWN(VORExtension, VORINameServerAccess)
};
