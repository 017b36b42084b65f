/*
 * Puts products into assembly structures and keeps what a document points at in step with each
 * addition. A caller gets a product either by opening its file, which yields that document's root
 * product, or by having a component made that links to the file; AddInstance then places such a
 * product under a father. Additions change the model first, then bring the targets and the
 * session's index up to date, and last mark the document dirty. AddInstance refuses by throwing a
 * VORHostError, whose text also stays in one shared string, while the functions at the end answer
 * with an HRESULT or a bool. Two adapters registered for products lead from a product to its
 * document and to a check for part numbers used by several documents.
 */
#include "VORPrdInsertion.h"

#include "document/VORDocumentModel.h"
#include "VORDictionary.h"
#include "VORDocEnvManager.h"
#include "VORDocumentServices.h"
#include "VORLinkType.h"
#include "VORLoadHooks.h"
#include "VORSession.h"
#include "VORSessionChanges.h"
#include "VORSystemServices.h"

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// The text lives in a function-local static, so it is constructed on first use, whatever the order
// in which other static objects are initialized.
std::string& LastHostError() {
  static std::string text;
  return text;
}

// The reference product an instance stands for, or the product itself.
VORPrdObject* ReferenceOf(VORIProduct* product) {
  // Null when the product is null or not a VORPrdObject; an instance without a reference gives
  // null too.
  auto* object = product ? dynamic_cast<VORPrdObject*>(product) : nullptr;
  if (!object) return nullptr;
  return object->GetRole() == VORPrdObject::Role::Instance ? object->GetReference() : object;
}

// True when the structure under reference places a product of target.
bool Places(VORPrdObject* reference, const VORDocument* target, std::set<VORPrdObject*>& seen) {
  // A product met before answers false: its first visit either found the target, which ended the
  // search, or is already covering what lies below it. This also ends the walk on a structure that
  // loops.
  if (!reference || !seen.insert(reference).second) return false;
  if (reference->GetOwnerDocument() == target) return true;
  for (VORPrdObject* instance : reference->GetInstances())
    if (Places(instance->GetReference(), target, seen)) return true;
  return false;
}

// True when the structure under reference is or holds target.
bool Reaches(VORPrdObject* reference, VORPrdObject* target, std::set<VORPrdObject*>& seen) {
  // Compares products, not documents as Places does: components of one document share their owner,
  // so the owner cannot tell whether one holds another.
  if (!reference || !seen.insert(reference).second) return false;
  if (reference == target) return true;
  for (VORPrdObject* instance : reference->GetInstances())
    if (Reaches(instance->GetReference(), target, seen)) return true;
  return false;
}

VORUnicodeString FileStem(const VORUnicodeString& path) {
  VORUnicodeString name = VORGetFileName(path);
  // The last dot ends the stem, so "a.b.c" gives "a.b"; a name whose only dot comes first is kept
  // whole.
  int dot = name.SearchLast(".");
  return dot > 0 ? name.SubString(0, dot) : name;
}

// The container of a product: its holding document.
class VORPrdContainer : public VORExtension, public VORIContainer {
public:
  explicit VORPrdContainer(VORBaseUnknown* product) : VORExtension(product) {}
  const char* IsA() const override { return "VORPrdContainer"; }
  VORDocument* GetDocument() override {
    auto* product = dynamic_cast<VORPrdObject*>(Object());
    return product ? product->GetOwnerDocument() : nullptr;
  }

protected:
  VOR_QUERY_OWN(VORExtension, VORIContainer)
};

// The part numbers of the documents a root product's structure places.
class VORPartNumberServer : public VORIPartNumberServer {
public:
  explicit VORPartNumberServer(VORPrdObject* root) : _root(static_cast<VORIProduct*>(root)) {}
  const char* IsA() const override { return "VORPartNumberServer"; }

  // Two documents p1 and p2 whose root products are both named "Bolt" give conflict 1 and the line
  // "Bolt: p1, p2". Lines are appended to what the caller's list already holds, and a null list
  // asks for the flag alone. When the root is gone the answer is E_FAIL and conflict is left as it
  // was.
  HRESULT Check(int& conflict, VORListValVORUnicodeString* clashes) override {
    auto* root = dynamic_cast<VORPrdObject*>(_root.get());
    if (!root || root->IsNull()) return E_FAIL;
    std::map<VORUnicodeString, std::vector<VORUnicodeString>> files; // part number -> files
    std::set<const VORDocument*> seen;
    Collect(root, files, seen);
    conflict = 0;
    for (const auto& [partNumber, paths] : files) {
      if (paths.size() < 2) continue;
      conflict = 1;
      if (!clashes) continue;
      VORUnicodeString line = partNumber + ":";
      for (std::size_t i = 0; i < paths.size(); ++i)
        line += (i ? ", " : " ") + paths[i];
      clashes->Append(line);
    }
    return S_OK;
  }

protected:
  VOR_QUERY_OWN(VORBaseUnknown, VORIPartNumberServer)

private:
  static void Collect(VORPrdObject* reference,
                      std::map<VORUnicodeString, std::vector<VORUnicodeString>>& files,
                      std::set<const VORDocument*>& seen) {
    VORDocument* document = reference->GetOwnerDocument();
    // Only the root product of a document brings in a part number, and once per document: a part
    // placed ten times is no clash with itself. Components inside a document are walked through
    // but not counted.
    if (document && document->GetRootProduct() == reference && seen.insert(document).second)
      files[reference->GetName()].push_back(document->DisplayName());
    // Placeholders are passed over, and so is the root of a document already seen, whose structure
    // need not be walked again.
    for (VORPrdObject* instance : reference->GetInstances())
      if (VORPrdObject* placed = instance->GetReference())
        if (placed->GetRole() != VORPrdObject::Role::Placeholder &&
            !(placed->GetOwnerDocument() && seen.count(placed->GetOwnerDocument()) &&
              placed->GetOwnerDocument()->GetRootProduct() == placed))
          Collect(placed, files, seen);
  }

  VORIProduct_var _root;
};

// Gives the dictionary one plain function per adapter class, since a constructor has no address to
// register.
template <class Kind> VORBaseUnknown* Make(VORBaseUnknown* object) {
  return new Kind(object);
}

void Load() {
  VORDictionary::Register("VORPrdContainer", 2, "ASMPRODUCT", VORIContainer::IID(),
                          &Make<VORPrdContainer>, nullptr, "VORProductStructure");
  VORDictionary::Register("VORENameServerAccess", 2, "ASMPRODUCT", VORINameServerAccess::IID(),
                          &Make<VORENameServerAccess>, nullptr, "VORProductStructure");
}
// Load is not called directly here: its address goes to this static object, constructed during
// static initialization.
VORPlatformHook hook(72, "product insertion", &Load, nullptr);

} // namespace

// ---- Host errors ---------------------------------------------------------------------

VORHostError::VORHostError(const std::string& message) : std::runtime_error(message) {
  // Recorded when the error is constructed, not when it is caught, so the text outlives the
  // exception until ClearLast or the next VORHostError.
  LastHostError() = message;
}

// The reference is to the shared string itself, so its content changes with the next error; copy
// it to keep it.
const std::string& VORHostError::Last() {
  return LastHostError();
}

void VORHostError::ClearLast() {
  LastHostError().clear();
}

// ---- The document model ------------------------------------------------------------

void VORDocumentModel::RepointAddedInstance(VORPrdObject* instance) {
  // The short way for one new instance, sparing a whole recomputation. The instance must already
  // be entered in _instancesByPath under its path, since the position of its target is worked out
  // from that map's size. Without a session, an entry or a path, Repoint does the work.
  VORSession* session = _document->GetSession();
  auto placing = _instancesByPath.find(instance->_referencePath);
  if (!session || placing == _instancesByPath.end() || instance->_referencePath.IsEmpty()) {
    Repoint();
    return;
  }
  VORNoteSessionChange();
  // Done ahead of the early return below, so the list is emptied and marked stale even when the
  // targets stay the same.
  _document->_pointedFiles.RemoveAll();
  _document->_pointedFilesStale = true;
  // Another instance placed the file already: the targets stay.
  if (placing->second.size() > 1) return;
  // The targets of instances come first, in the order of the instances; the
  // new instance is the last, so its file goes right after them, unless a
  // link, a representation or a view pointed at it already (it then moves up
  // to the instances' targets, as a whole recomputation puts it).
  const std::size_t at = _instancesByPath.size() - 1;
  auto isInstanceTarget = [&](const VORSharedText& target) {
    return _instancesByPath.count(target) > 0;
  };
  // With instance targets A and B and a link target L, _targets is [A, B, L]. Adding C makes the
  // map hold 3 paths, so at is 2: B before it is an instance target, L after it is not, and the
  // result is [A, B, C, L]. Were L the same file as C, it would count as an instance target by now
  // and the test would fail.
  const bool inPlace = at <= _targets.size() && (at == 0 || isInstanceTarget(_targets[at - 1])) &&
                       (at == _targets.size() || !isInstanceTarget(_targets[at])) &&
                       std::none_of(_targets.begin() + static_cast<long>(at), _targets.end(),
                                    [&](const VORSharedText& target) {
                                      return target.Text() == instance->_referencePath.Text();
                                    });
  if (!inPlace) {
    Repoint();
    return;
  }
  _targets.insert(_targets.begin() + static_cast<long>(at), instance->_referencePath);
  // Only the new target is added to the index; the document's other entries stay valid because
  // their targets did not change.
  session->IndexTarget(_document, instance->_referencePath);
}

// Callers change the instances or links first and call this afterwards. Without a session the
// targets are still computed and only the indexing is left out.
void VORDocumentModel::Repoint() {
  VORNoteSessionChange();
  // The session finds pointing documents by their targets: out of its index
  // with the old ones, back in with the new ones.
  VORSession* session = _document->GetSession();
  if (session) session->Unindex(_document);
  ComputePointedFiles();
  if (session) session->Index(_document);
}

// Every refusal is thrown before NewInstance is called, so a refused placing leaves the structure
// as it was. Keep new checks above that point.
VORPrdObject* VORDocumentModel::AddInstance(VORPrdObject* father, VORPrdObject* reference) {
  if (!father || !reference) throw VORHostError("AddComponent: no product");
  if (father->GetRole() != VORPrdObject::Role::Reference)
    throw VORHostError("AddComponent: the father product is not loaded");
  VORDocument* document = father->GetOwnerDocument();
  if (!document || document->IsNull() || !document->_model)
    throw VORHostError("AddComponent: the father's document is not loaded");
  if (document->DocReadOnly()) throw VORHostError(document->DisplayName().str() + ": read-only");
  if (reference->GetRole() == VORPrdObject::Role::Placeholder)
    throw VORHostError("AddComponent: the product to place is not loaded");
  VORDocument* placedDocument = reference->GetOwnerDocument();
  // A component here is a product of the father's own document other than its root. That root is
  // not one, so it takes the path of a whole document and is stopped by Places at the latest,
  // which finds the owner equal to the target at once.
  bool component = placedDocument == document && document->GetRootProduct() != reference;
  if (!component && (!placedDocument || placedDocument->GetRootProduct() != reference))
    throw VORHostError("AddComponent: a component of another document cannot be placed");
  // An instance of another document records it by its storage path, so a document without one
  // cannot be referred to. A component needs no such check, being in the same document.
  if (!component && placedDocument->StorageName().IsEmpty())
    throw VORHostError(placedDocument->DisplayName().str() + ": not saved yet");
  // Nothing may contain itself: a document's root placing a product of the
  // father's document, or a component whose structure holds the father.
  std::set<VORPrdObject*> seen;
  if (component ? Reaches(reference, father, seen) : Places(reference, document, seen))
    throw VORHostError("AddComponent: " + reference->GetName().str() + " would contain itself");

  // The next free number after the part number among the father's instances:
  // the numbers taken, read off the names that are the part number, a dot and
  // a number without leading zeros.
  const std::string prefix = reference->GetName().str() + ".";
  // With n instances at most n numbers are taken, so one of 1 to n + 1 is free and the search
  // below stays within the n + 2 entries. For "Bolt.1" and "Bolt.3" the size is 4, entries 1 and 3
  // are set, and the new instance becomes "Bolt.2". Larger numbers can be ignored.
  std::vector<bool> taken(father->_instances.size() + 2, false);
  for (VORPrdObject* instance : father->_instances) {
    const std::string& name = instance->_name.str();
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) continue;
    const std::string digits = name.substr(prefix.size());
    // Nine digits at most keep std::stoul within range. "Bolt.01" is a different name from
    // "Bolt.1" and so does not take number 1. The length test above ensures that digits is not
    // empty.
    if (digits.size() > 9 || digits[0] == '0' ||
        digits.find_first_not_of("0123456789") != std::string::npos)
      continue;
    const std::size_t value = std::stoul(digits);
    if (value < taken.size()) taken[value] = true;
  }
  int number = 1;
  while (taken[static_cast<std::size_t>(number)])
    ++number;

  VORDocumentModel& model = *document->_model;
  VORPrdObject* instance = model.NewInstance(father);
  instance->_name = reference->GetName() + "." + VORUnicodeString::FromInt(number);
  instance->_reference = reference;
  // A component is found by its name within the document's own file and is not entered in
  // _instancesByPath; an instance of another document needs the path alone.
  if (component) {
    instance->_componentName = reference->GetName();
    instance->_referencePath = document->StorageName();
  } else {
    instance->_referencePath = placedDocument->StorageName();
    model._instancesByPath[instance->_referencePath].push_back(instance);
  }
  // The short way relies on the entry in _instancesByPath, which a component does not have, so a
  // component goes through the whole recomputation.
  if (component)
    model.Repoint();
  else
    model.RepointAddedInstance(instance);
  document->SetDirty();
  return instance;
}

// Makes the component and its link but no instance, so the component is not yet placed under a
// father. The document must have a model.
VORPrdObject* VORDocumentModel::AddLinkedComponent(VORDocument* document,
                                                   const VORUnicodeString& path) {
  VORDocumentModel& model = *document->_model;
  VORUnicodeString stem = FileStem(path);
  VORUnicodeString name = stem;
  // Each try starts again from the stem: "Wheel", then "Wheel.2", then "Wheel.3". The root
  // product's name is tested as well as those of the components, so the new name differs from
  // both.
  for (int n = 2; document->FindComponent(name) || document->GetRootProduct()->GetName() == name;
       ++n)
    name = stem + "." + VORUnicodeString::FromInt(n);
  auto* component = new VORPrdObject(document, VORPrdObject::Role::Reference);
  component->_name = name;
  model._components.push_back(component);
  VORDocLink link;
  link.name = "LocalReference." + name;
  link.type = VORLinkTypeServices::GetReference();
  link.target = path;
  link.owner = component;
  model._links.push_back(link);
  // Comes after the link is in the model, so that its target is there when the targets are
  // computed.
  model.Repoint();
  document->SetDirty();
  return component;
}

// ---- Free functions ------------------------------------------------------------------

HRESULT ExtractProductFromDocId(VORIDocId* identifier, const VORUnicodeString& type,
                                VORIContainer* container, VORIProduct* father,
                                VORIProduct_var& product) {
  // Cleared first, so that each failure below leaves the caller with a null product.
  product = nullptr;
  auto* fatherObject = father ? dynamic_cast<VORPrdObject*>(father) : nullptr;
  // The order matters: ReferenceOf answers null unless the father is a VORPrdObject, so
  // fatherObject is not dereferenced when the cast failed. The container is compared with the
  // document that owns the father itself, not the one its reference comes from.
  if (!identifier || !ReferenceOf(father) || !container ||
      container->GetDocument() != fatherObject->GetOwnerDocument())
    return E_FAIL;
  VORUnicodeString lower = type.ToLower();
  if (lower != "vorpart" && lower != "vorproduct") return E_FAIL;
  VORDocument* document = nullptr;
  if (FAILED(VORDocumentServices::Open(identifier, document)) || !document) return E_FAIL;
  VORIProduct_var root = PrdGiveDocRootProduct(document);
  if (!root) return E_FAIL;
  product = root;
  return S_OK;
}

// The father serves only to find the document that receives the component: for an instance, that
// of the reference it stands for. Placing the component is a separate step.
HRESULT VORPrdServices::CreateLocalRefLinkedToDocId(VORIDocId* identifier, VORIProduct* father,
                                                    VORIProduct_var& product) {
  product = nullptr;
  VORPrdObject* fatherReference = ReferenceOf(father);
  VORDocument* document = fatherReference ? fatherReference->GetOwnerDocument() : nullptr;
  VORIDocEnvironment* environment = identifier ? identifier->GetDocEnvironment() : nullptr;
  VORUnicodeString path;
  // GetStorageName fills path before VORFileExists reads it, so these two tests must keep their
  // order.
  if (!document || document->IsNull() || document->GetType() != "VORProduct" ||
      document->DocReadOnly() || !environment ||
      FAILED(environment->GetStorageName(identifier, path)) || !VORFileExists(path))
    return E_FAIL;
  product = static_cast<VORIProduct*>(VORDocumentModel::AddLinkedComponent(document, path));
  return S_OK;
}

bool VORPrdIsAProductFromVORPart(VORIProduct* product) {
  VORPrdObject* reference = ReferenceOf(product);
  VORDocument* document = reference ? reference->GetOwnerDocument() : nullptr;
  // An instance is judged by its reference. A component inside a part document answers false, as
  // only the document's root product counts.
  return document && document->GetRootProduct() == reference && document->IsAKindOf("VORPart");
}

HRESULT VORPrdPrivateServices::ReportError(VORError* error, VORBaseUnknown* object) {
  if (!error) return E_INVALIDARG;
  VORIReporter_var reporter = VORReporterServices::GetSessionReporter();
  if (!reporter) return E_FAIL;
  return reporter->Report(object, error);
}

HRESULT VORENameServerAccess::GetPartNumberServer(VORIPartNumberServer_var& server) {
  server = nullptr;
  auto* product = dynamic_cast<VORPrdObject*>(Object());
  VORDocument* document = product ? product->GetOwnerDocument() : nullptr;
  // An instance or a component is refused: the server is given only for the root product of a
  // document.
  if (!document || document->GetRootProduct() != product) return E_FAIL;
  // A new server each time, holding the product rather than a result: Check walks the structure as
  // it is when called.
  server = VORIPartNumberServer_var(new VORPartNumberServer(product));
  return S_OK;
}
