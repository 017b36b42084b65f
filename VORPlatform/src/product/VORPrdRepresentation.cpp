#include "VORPrdRepresentation.h"

#include "VORDocEnvManager.h"
#include "document/VORDocumentModel.h"
#include "VORSession.h"
#include "VORSystemServices.h"

#include <utility>
#include <vector>

namespace {

// The type an identifier of the "File" environment carries for a path: the
// document kind of its extension, else the extension itself.
VORUnicodeString TypeOfPath(const VORUnicodeString& path) {
  if (const VORDocKind* kind = VORFindDocKind(path)) return kind->type;
  VORUnicodeString extension = VORGetFileExtension(path);
  return extension.IsEmpty() ? VORUnicodeString("file") : extension;
}

class VORPrdRepresentationObject : public VORIPrdRepresentation, public VORILinkableObject {
public:
  VORPrdRepresentationObject(const VORPrdRepresentationData& data, bool withAssociatedObjects)
      : _name(data.name), _paths(data.documents), _withAssociatedObjects(withAssociatedObjects) {}

  const char* IsA() const override { return "VORPrdRepresentation"; }

  HRESULT GetName(VORUnicodeString& name) override {
    name = _name;
    return S_OK;
  }

  HRESULT GetAssociatedObjects(VORListValVORBaseUnknown_var& objects,
                               VORListValVORUnicodeString& names) override {
    objects.RemoveAll();
    names.RemoveAll();
    if (!_withAssociatedObjects) return S_OK;
    VORIDocEnvironment_var environment = VORDocEnvManager::GetEnvironment("File");
    if (!environment) return E_FAIL;
    for (const VORUnicodeString& path : _paths) {
      VORIDocId* identifier = nullptr;
      if (FAILED(environment->CreateDocId(path, TypeOfPath(path), identifier)) || !identifier)
        continue;
      objects.Append(VORBaseUnknown_var::Adopt(identifier));
      names.Append(VORGetFileName(path));
    }
    return S_OK;
  }

  // The session document of the first associated document.
  VORDocument* GetDocument() override {
    if (_paths.Size() == 0) return nullptr;
    VORSession* session = VORSession::GetPtrSession();
    return session ? session->FindByStorageName(_paths[1]) : nullptr;
  }

protected:
  VOR_QUERY_OWN(VORBaseUnknown, VORIPrdRepresentation, VORILinkableObject)

private:
  VORUnicodeString _name;
  VORListValVORUnicodeString _paths;
  bool _withAssociatedObjects;
};

class VORPrdRepresentationBag : public VORIProductRep {
public:
  const char* IsA() const override { return "VORPrdRepresentationBag"; }

  void Add(VORIPrdRepresentation_var representation) {
    _representations.push_back(std::move(representation));
  }

  int GetCount() override { return static_cast<int>(_representations.size()); }

  HRESULT GetRepresentations(VORListValVORBaseUnknown_var& representations) override {
    representations.RemoveAll();
    for (const VORIPrdRepresentation_var& representation : _representations)
      representations.Append(VORBaseUnknown_var(representation));
    return S_OK;
  }

  HRESULT GetRepresentation(const VORUnicodeString& name,
                            VORIPrdRepresentation_var& representation) override {
    representation = nullptr;
    for (const VORIPrdRepresentation_var& candidate : _representations) {
      VORUnicodeString candidateName;
      candidate->GetName(candidateName);
      if (candidateName == name) {
        representation = candidate;
        return S_OK;
      }
    }
    return E_FAIL;
  }

protected:
  VOR_QUERY_OWN(VORBaseUnknown, VORIProductRep)

private:
  std::vector<VORIPrdRepresentation_var> _representations;
};

} // namespace

VORIProductRep_var GetBagOfReps(const VORIProduct_var& product, int mode, int withAssociatedObjects,
                                int defaultOnly) {
  if (!product || (mode != 0 && mode != 1)) return {};
  auto* object = dynamic_cast<VORPrdObject*>(product.get());
  if (!object) return {};

  // Only reference products carry representations.
  const VORPrdObject* holder = nullptr;
  if (object->GetRole() != VORPrdObject::Role::Instance)
    holder = object;
  else if (mode == 0 && object->GetUnloadedForm() == 0)
    holder = object->GetReference();

  auto* bag = new VORPrdRepresentationBag;
  VORIProductRep_var result(bag);
  if (!holder) return result;
  for (const VORPrdRepresentationData& data : holder->GetRepresentations()) {
    if (defaultOnly && !(data.name == VORPrdDefaultRepresentationName)) continue;
    bag->Add(VORIPrdRepresentation_var(
        new VORPrdRepresentationObject(data, withAssociatedObjects != 0)));
  }
  return result;
}
