// The host's external links: the links of a document to other files, as link
// objects. Every document offers VORIExternalLinks; each of its link objects
// offers VORIExternalLink and VORIExternalLinkType.
//
// A link's identifier is a byte sequence that holds the target's path and
// document type (the binary-name form of VORSequenceOctet.h), so that
// VORGetInfoOnLink and GetDocTypeFromName_B answer without loading anything.
//
// A contextual input (a link that a document file marks "deferred") carries
// its identifier on a separate object of class "PRDCTXINPUT": its target is
// known only while the target document is loaded, so its identifier stays
// empty until then. A resolution request of mode 2 loads the target and makes
// the identifier readable.
#pragma once

#include "VORExport.h"

#include "VORBaseUnknown.h"
#include "VORLinkType.h"
#include "VORList.h"
#include "VORResult.h"
#include "VORSequenceOctet.h"
#include "VORUnicodeString.h"

class VORDocument;

// The external links of a document.
class VOR_EXPORT VORIExternalLinks : public virtual VORBaseUnknown {
public:
  VOR_DECLARE_IID(VORIExternalLinks)
  // The document's link objects, in the order of its file (new objects on
  // every call).
  virtual HRESULT GetLinks(VORListValVORBaseUnknown_var& links) = 0;
};
using VORIExternalLinks_var = VORVar<VORIExternalLinks>;

// One external link of a document: its target and type.
class VOR_EXPORT VORIExternalLink : public virtual VORBaseUnknown {
public:
  VOR_DECLARE_IID(VORIExternalLink)
  virtual HRESULT GetName(VORUnicodeString& name) = 0;
  // The object the link points at: the loaded target document (its root
  // product when it has one), or a stand-in that designates the target file.
  // E_FAIL and null for a link without target.
  virtual HRESULT GetPointedObject(VORBaseUnknown_var& pointed) = 0;
  // The object that carries the identifier when it is not the link itself:
  // 0 and that object, or S_FALSE and null.
  virtual HRESULT GetLinkObject(VORBaseUnknown_var& linkObject) = 0;
  // The identifier; 0 and an empty sequence when it cannot be read yet.
  virtual HRESULT GetIdentifier(_SEQUENCE_octet& identifier) = 0;
  // A resolution request. Mode 2 binds the link to its target, loading the
  // target document when it is not loaded (under the current bind
  // parameters); other modes bind only to what is loaded. 0 and the pointed
  // object, or the failure of the open.
  virtual HRESULT Resolve(int mode, VORBaseUnknown_var& resolved) = 0;
  // The object that owns the link's specification object: the product of the
  // document that owns the link, else the document itself.
  virtual HRESULT GetOwner(VORBaseUnknown_var& owner) = 0;
};
using VORIExternalLink_var = VORVar<VORIExternalLink>;

// The type of an external link (product, contextual, reference, ...).
class VOR_EXPORT VORIExternalLinkType : public virtual VORBaseUnknown {
public:
  VOR_DECLARE_IID(VORIExternalLinkType)
  // 0 and the link's type; E_FAIL and null when the link states none.
  virtual HRESULT GetLinkType(const VORLinkType*& type) = 0;
};
using VORIExternalLinkType_var = VORVar<VORIExternalLinkType>;

// The identifier of a link to path (made real) whose document type is type;
// an empty type is taken from the path's extension.
VOR_EXPORT _SEQUENCE_octet VORMakeLinkIdentifier(const VORUnicodeString& path,
                                                 const VORUnicodeString& type = VORUnicodeString());

// The host document type of a file: the type of its document kind ("VORPart"
// for a .vorpart file), else its extension; empty for a path without one.
VOR_EXPORT VORUnicodeString VORDocTypeOfPath(const VORUnicodeString& path);

// What a link identifier designates: the target's real path, the target
// document when it is loaded (else null) and a flag that is 1 when it is
// loaded, else 0. document is the document that holds the link: a relative
// path is taken from its folder. E_INVALIDARG (path empty, target null, flag
// 0) for a sequence that is not a link identifier.
VOR_EXPORT HRESULT VORGetInfoOnLink(const _SEQUENCE_octet& identifier, VORUnicodeString& path,
                                    VORDocument*& target, int& flag, VORDocument* document);

// The document type held in a link identifier (or a binary name); E_INVALIDARG
// (type left alone) for a sequence that is not one.
VOR_EXPORT HRESULT GetDocTypeFromName_B(const _SEQUENCE_octet& identifier, VORUnicodeString& type);
