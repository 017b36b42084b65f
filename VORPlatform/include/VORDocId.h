// The host's document identifiers. A document environment ("File", "Fenwick")
// knows its documents by an identifier object: the environment, an identifier
// string whose form the environment decides, and the document type.
#pragma once

#include "VORExport.h"
#include "VORSessionChanges.h"

#include "VORBaseUnknown.h"
#include "VORList.h"
#include "VORResult.h"
#include "VORUnicodeString.h"

class VORIDocEnvironment;

// A document identifier: the identity of a document within its environment.
class VOR_EXPORT VORIDocId : public virtual VORBaseUnknown {
public:
  VOR_DECLARE_IID(VORIDocId)

  // The environment the identifier belongs to (no reference is added); null
  // for an identifier made without one.
  virtual VORIDocEnvironment* GetDocEnvironment() = 0;
  virtual HRESULT GetIdentifier(VORUnicodeString& identifier) = 0;
  virtual HRESULT GetType(VORUnicodeString& type) = 0;
  // Fails with E_INVALIDARG on an empty identifier and leaves the old one.
  virtual HRESULT SetIdentifier(const VORUnicodeString& identifier) = 0;
  // True when other designates the same document: same environment, same
  // identifier string and same type.
  virtual bool IsSameDocId(VORIDocId* other) = 0;
};

using VORIDocId_var = VORVar<VORIDocId>;
// A list of identifiers; who fills it says who holds their references.
using VORListPtrVORIDocId = VORList<VORIDocId*>;

// The host's identifier class. Environments derive from it when their
// identifiers need more than the three fields.
class VOR_EXPORT VORDocId : public VORIDocId {
public:
  VORDocId() = default;
  VORDocId(VORIDocEnvironment* environment, const VORUnicodeString& identifier,
           const VORUnicodeString& type)
      : _environment(environment), _identifier(identifier), _type(type) {}
  VORDocId(const VORDocId& other)
      : VORBaseUnknown(), VORIDocId(), _environment(other._environment),
        _identifier(other._identifier), _type(other._type) {}
  VORDocId& operator=(const VORDocId& other) {
    _environment = other._environment;
    _identifier = other._identifier;
    _type = other._type;
    return *this;
  }
  ~VORDocId() override = default;

  // The host's standard factory: an identifier without environment, string or type.
  static VORBaseUnknown* CreateItself(VORBaseUnknown* = nullptr) { return new VORDocId; }

  const char* IsA() const override { return "VORDocId"; }

  VORIDocEnvironment* GetDocEnvironment() override { return _environment; }
  HRESULT GetIdentifier(VORUnicodeString& identifier) override {
    identifier = _identifier;
    return S_OK;
  }
  HRESULT GetType(VORUnicodeString& type) override {
    type = _type;
    return S_OK;
  }
  HRESULT SetIdentifier(const VORUnicodeString& identifier) override {
    if (identifier.IsEmpty()) return E_INVALIDARG;
    _identifier = identifier;
    VORNoteSessionChange();
    return S_OK;
  }
  bool IsSameDocId(VORIDocId* other) override {
    if (!other) return false;
    VORUnicodeString identifier, type;
    other->GetIdentifier(identifier);
    other->GetType(type);
    return other->GetDocEnvironment() == _environment && identifier == _identifier && type == _type;
  }

protected:
  VOR_QUERY_OWN(VORBaseUnknown, VORIDocId)

  // The fields as the base holds them, for derived classes.
  const VORUnicodeString& IdentifierField() const { return _identifier; }
  const VORUnicodeString& TypeField() const { return _type; }

private:
  VORIDocEnvironment* _environment = nullptr;
  VORUnicodeString _identifier;
  VORUnicodeString _type;
};
