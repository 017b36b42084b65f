// Children of documents through their links and embedded objects, the
// special handling of part documents, and the behaviour names of link types.
#include "VORPdiDocumentLinks.h"

#include "items/VORPdiScopeMemo.h"

#include "VORBindParameters.h"
#include "VORDocument.h"
#include "VORDocumentServices.h"
#include "VOREDBChildrenInt.h"
#include "VOREDBItemIntAdapter.h"
#include "VORExternalLinks.h"
#include "VORFmuServices.h"
#include "VOROleInsertion.h"
#include "VORPdiChildrenList.h"
#include "VORPdiEnvVariableServices.h"
#include "VORPdiFindChildWithLink.h"
#include "VORPdiIsDocValidForTrellan.h"
#include "VORPdiItemManager.h"
#include "VORPdiItemResolution.h"
#include "VORPdiLinkBehavior.h"
#include "VORPdiPerfoManager.h"
#include "VORPdiServicesLoad.h"
#include "VORPdiStructureRoutines.h"
#include "VORPdiToolsOptionsValues.h"
#include "VORPdiUnload.h"
#include "VORPointedSymbols.h"
#include "VORProduct.h"
#include "VORSession.h"
#include "VORStorageManager.h"
#include "VORSystemServices.h"

#include <cstring>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace {

// One pass over the document's link objects.
void CollectLinksOnce(VORDocument* document, int resolveContextLinks, bool fillOwners,
                      VORList<_SEQUENCE_octet>& identifiers, VORListPtrVORLinkType& linkTypes,
                      VORListValVORBaseUnknown_var& owners) {
  // Identifiers and link types are appended in pairs, so index i means the same link in both
  // lists; owners keeps step with them when fillOwners is set. A document without external links,
  // or a failing GetLinks, leaves the lists as they are.
  VORIExternalLinks_var external(document);
  if (!external) return;
  VORListValVORBaseUnknown_var links;
  if (FAILED(external->GetLinks(links))) return;
  const bool isDrawing = document->GetType() == "VORDrawing";
  for (const VORBaseUnknown_var& object : links) {
    if (!object) continue;
    VORIExternalLink_var link(object.get());
    if (!link) continue;
    VORBaseUnknown_var pointed;
    if (FAILED(link->GetPointedObject(pointed)) || !pointed) continue;

    VORUnicodeString name;
    link->GetName(name);
    if (isDrawing && name == "Attribute" && VOREDBItemIntAdapter::GetSaveAttributeLinks() == 0)
      continue;

    VORBaseUnknown_var carrier;
    // The link object is preferred as carrier, and the link itself stands in when there is none.
    // Identifier and link type are read from the carrier, but name and owner from the link.
    if (FAILED(link->GetLinkObject(carrier)) || !carrier) carrier = object;
    VORIExternalLink_var carrierLink(carrier.get());
    _SEQUENCE_octet identifier;
    if (carrierLink) carrierLink->GetIdentifier(identifier);
    if (identifier.empty() && resolveContextLinks && carrierLink &&
        std::strcmp(carrier->GetImpl()->IsA(), "PRDCTXINPUT") == 0) {
      // Resolving may give a context input the identifier it lacked, so the identifier is read
      // again afterwards. The resolved object itself is not needed and its reference is dropped at
      // once; a link that still has no identifier is skipped below.
      VORBaseUnknown_var resolved;
      carrierLink->Resolve(2, resolved);
      resolved = nullptr;
      carrierLink->GetIdentifier(identifier);
    }
    if (identifier.empty()) continue;

    const VORLinkType* linkType = nullptr;
    VORIExternalLinkType_var typed(carrier.get());
    if (!typed || FAILED(typed->GetLinkType(linkType)) || !linkType)
      linkType = VORLinkTypeServices::GetReference();
    identifiers.Append(std::move(identifier));
    linkTypes.Append(linkType);
    if (fillOwners) {
      VORBaseUnknown_var owner;
      link->GetOwner(owner);
      VORIProduct_var product(owner.get());
      // An owner that is not a product is still appended, as an empty handle, because a missing
      // entry would shift the owners of the links that follow.
      owners.Append(VORBaseUnknown_var(product.get()));
    }
  }
}

// The number of distinct targets of the identifiers, leaving out those that
// lie inside the document's own file.
int DistinctTargets(VORDocument* document, const VORList<_SEQUENCE_octet>& identifiers) {
  VORUnicodeString own;
  VORPdjGetPhysicalPath(document, own);
  // The set counts a path once however many links lead to it: links to A, A and B give 2.
  std::unordered_set<VORUnicodeString> targets;
  for (const _SEQUENCE_octet& identifier : identifiers) {
    VORUnicodeString path;
    VORDocument* target = nullptr;
    int flag = 0;
    if (FAILED(VORGetInfoOnLink(identifier, path, target, flag, document)) || path.IsEmpty())
      continue;
    // The document's own path is looked for anywhere in the target path, so a target written as
    // that path with something added is left out too. Without an own path nothing is left out
    // here.
    if (!own.IsEmpty() && path.Search(own.str()) >= 0) continue;
    targets.insert(path);
  }
  return static_cast<int>(targets.size());
}

// What a pointed file name gives: whether its real path is a valid file for
// the PDM, and then its file type.
struct PointedFile {
  // The type is filled only when valid is true; a name without real path or a refused file keeps
  // both defaults.
  bool valid = false;
  VORUnicodeString type;
};

PointedFile ExaminePointedFile(const VORUnicodeString& name) {
  PointedFile file;
  VORUnicodeString realPath = VORPdiRealPathInScope(name);
  if (realPath.IsEmpty()) return file;
  if (FAILED(VORPdiIsDocValidForTrellan(realPath))) return file;
  file.valid = true;
  file.type = GetFileExtensionName(realPath);
  return file;
}

// The pointed files examined inside one children-load generation: the
// documents of a structure point at the same files again and again.
VORPdiScopeMemo<VORUnicodeString, PointedFile>& PointedFiles() {
  static VORPdiScopeMemo<VORUnicodeString, PointedFile> memo;
  return memo;
}
void ForgetPointedFiles() {
  PointedFiles().Clear();
}
VORPdiServicesHook pointedFilesHook(60, "pointed files of a children-load scope",
                                    &ForgetPointedFiles, &ForgetPointedFiles);

PointedFile PointedFileInScope(const VORUnicodeString& name) {
  return PointedFiles().Get(name, ExaminePointedFile);
}

bool ContainsProductType(const VORListValVORUnicodeString& types) {
  // File types are extensions: a product file's extension names the type.
  for (const VORUnicodeString& type : types)
    if (type.EqualsNoCase("VORProduct")) return true;
  return false;
}

} // namespace

// Appends one type for each valid file name and keeps repeats, so the size of the list counts
// files, not kinds of file; VORPdiCollectDocumentLinks relies on that. Only a null document is an
// error: without pointed symbols, or when their names cannot be read, the list stays as it was.
HRESULT VORPdiGetPointedFileTypes(VORDocument* document, VORListValVORUnicodeString& types) {
  if (!document) return E_FAIL;
  VORIPointedSymbols_var symbols(document);
  if (!symbols) return S_OK;
  VORListValVORUnicodeString names;
  if (FAILED(symbols->GetPointedFileNames(names))) return S_OK;
  for (const VORUnicodeString& name : names) {
    PointedFile file = PointedFileInScope(name);
    // The file is a copy of the memo's entry, so moving its type out does not empty the remembered
    // one.
    if (file.valid) types.Append(std::move(file.type));
  }
  return S_OK;
}

// The lists should come in empty: entries already there would be counted as links of this
// document, and would be lost when it is opened again.
HRESULT VORPdiCollectDocumentLinks(VORDocument* document, int resolveContextLinks,
                                   VORList<_SEQUENCE_octet>& identifiers,
                                   VORListPtrVORLinkType& linkTypes,
                                   VORListValVORBaseUnknown_var& owners) {
  if (!document) return E_FAIL;
  const bool fillOwners = VORPdiEnvVariableServices::IsImprovedLinkManagementActivated() != 0;
  CollectLinksOnce(document, resolveContextLinks, fillOwners, identifiers, linkTypes, owners);

  // A document whose links are not all loaded points at more valid files
  // than its links account for: open it again with all of them.
  VORListValVORUnicodeString types;
  VORPdiGetPointedFileTypes(document, types);
  int linkCount = identifiers.Size();
  // Several links may lead to one file, so the raw count can hide a gap. With 3 valid files and 4
  // links to 2 targets, the count drops from 4 to 2, and 3 > 2 asks for the reopening. When the
  // files already outnumber the links, distinct targets cannot be more numerous, and the slower
  // count is spared.
  if (types.Size() <= linkCount) linkCount = DistinctTargets(document, identifiers);
  // A part that points at a product file is opened again whatever the counts say.
  const bool partInContext =
      document->IsA() && std::strcmp(document->IsA(), "VORPart") == 0 && ContainsProductType(types);
  const bool reopen = VOREDBItemIntAdapter::GetChildrenLoadMode() != 0 &&
                      (types.Size() > linkCount || partInContext);
  if (!reopen) return S_OK;

  // The load mode goes back to 0 before the result is tested, so a failed opening does not leave
  // it at 1 for later ones.
  VORStorageManager::SetLoadMode(1);
  VORDocument* reopened = nullptr;
  HRESULT hr = VORDocumentServices::Open(document->StorageName(), reopened);
  VORStorageManager::SetLoadMode(0);
  if (FAILED(hr)) return S_OK; // the first pass stands
  // CollectLinksOnce appends, so without emptying the lists the links of the first pass would be
  // there twice.
  identifiers.RemoveAll();
  linkTypes.RemoveAll();
  owners.RemoveAll();
  CollectLinksOnce(document, resolveContextLinks, fillOwners, identifiers, linkTypes, owners);
  return S_OK;
}

// Turns the collected links into items, then adds the files linked by embedded objects under the
// reference link type. A link that cannot be read, validated or turned into an item is skipped
// without an error, so S_OK does not mean that the list is complete.
HRESULT VORPdiGetChildren_Doc(VORDocument* document, VORIDBChildrenInt_var& children,
                              VORListValVORBaseUnknown_var& owners, int allowDuplicates,
                              int resolveContextLinks) {
  VORPdiPerfoInstance timer("GetChildren", "VORPdiGetChildren_Doc");
  if (!document) return E_FAIL;
  if (!VORPdiEnsureChildrenList(children)) return E_FAIL;

  VORList<_SEQUENCE_octet> identifiers;
  VORListPtrVORLinkType linkTypes;
  VORListValVORBaseUnknown_var linkOwners;
  VORPdiCollectDocumentLinks(document, resolveContextLinks, identifiers, linkTypes, linkOwners);
  const bool improved = VORPdiEnvVariableServices::IsImprovedLinkManagementActivated() != 0;

  for (int i = 1; i <= identifiers.Size(); ++i) {
    VORUnicodeString path;
    VORDocument* target = nullptr;
    int flag = 0;
    if (FAILED(VORGetInfoOnLink(identifiers[i], path, target, flag, document))) continue;
    // A link back into the document itself would make it its own child.
    if (target == document) continue;
    VORUnicodeString type;
    GetDocTypeFromName_B(identifiers[i], type);
    if (FAILED(VORPdiIsDocValidForTrellan(path, type))) continue;
    VORIDBItemInt_var item;
    // A target in memory answers with its own item; otherwise the item is made from the path.
    if (target)
      item = VORIDBItemInt_var(target);
    else
      VORPdiDBItemFromFullPath(path, item, 1);
    const VORLinkType* linkType = linkTypes[i];
    if (!item || !linkType) continue;
    // The search takes the link type along with the item, so a file reached by a design link and
    // by a reference link can stay as two children.
    if (!allowDuplicates && VORPdiFindChildWithLink::FindItem(children, item, linkType)) continue;
    if (FAILED(children->AddChild(item, linkType))) continue;
    // Appended only after AddChild succeeded, so that owners follows the children really added.
    // When both lists start empty, owner n belongs to child n; the bound check gives an empty
    // handle if the collected owners are fewer.
    if (improved) owners.Append(i <= linkOwners.Size() ? linkOwners[i] : VORBaseUnknown_var());
  }

  // Files of the embedded objects.
  VORIOleInsertion_var insertion(document);
  VORListValVORBaseUnknown_var objects;
  if (insertion && SUCCEEDED(insertion->GetEmbeddedObjects(objects))) {
    const VORLinkType* referenceLink = VORLinkTypeServices::GetReference();
    for (const VORBaseUnknown_var& object : objects) {
      VORUnicodeString path;
      if (!object || FAILED(VORGetOleLinkedFilePath(object.get(), path)) || path.IsEmpty())
        continue;
      VORIDBItemInt_var item;
      VORPdiItemManager::GetFileDescriptor(path, item, 1);
      if (!item || !referenceLink) continue;
      if (!allowDuplicates && VORPdiFindChildWithLink::FindItem(children, item, referenceLink))
        continue;
      if (FAILED(children->AddChild(item, referenceLink))) continue;
      if (improved) {
        // An embedded object has no link owner to ask, so the document stands in, as an empty
        // handle when it is not a product.
        VORIProduct_var product(document);
        owners.Append(VORBaseUnknown_var(product.get()));
      }
    }
  }
  return S_OK;
}

HRESULT VORPdiGetChildren_Doc(VORDocument* document, VORIDBChildrenInt_var& children,
                              int allowDuplicates, int resolveContextLinks) {
  VORListValVORBaseUnknown_var owners;
  return VORPdiGetChildren_Doc(document, children, owners, allowDuplicates, resolveContextLinks);
}

// Works on an intermediate list from VORPdiGetChildren_Doc, completes it when a contextual link
// leads to a file that is not loaded, and copies the entries that pass the filters at the end into
// the caller's list. Repeats are allowed in the intermediate list, and context links are not
// resolved in the first pass.
HRESULT VORPdiGetChildren_Part(VORDocument* document, VORIDBChildrenInt_var& children) {
  VORPdiPerfoInstance timer("GetChildren", "VORPdiGetChildren_Part");
  if (!document) return E_FAIL;
  if (!VORPdiEnsureChildrenList(children)) return E_FAIL;

  VORIDBChildrenInt_var linked;
  VORPdiGetChildren_Doc(document, linked, 1, 0);
  if (!linked) return S_OK;

  const int skipDesign = VORPdiEnvVariableServices::SkipDesignLinkOfVORPart();
  const int skipContextual = VORPdiEnvVariableServices::SkipContextualLinkOfVORPart();
  // The accessor answers 0x80004005 when the option cannot be read: only a
  // positive value asks for the context to be loaded.
  const int loadContext = VORPdiToolsOptionsValues::LUMLinksLoadContext();
  const VORLinkType* contextual = VORLinkTypeServices::GetContextual();

  if (VOREDBItemIntAdapter::GetChildrenLoadMode() && !skipDesign && loadContext > 0) {
    std::unordered_set<VORUnicodeString> knownNames;
    bool unloadedContext = false;
    for (int j = 1; j <= linked->Size(); ++j) {
      VORIDBItemInt_var child;
      if (FAILED(linked->GetChild(j, child)) || !child) continue;
      VORUnicodeString name = child->GetRealFullName();
      if (!name.IsEmpty()) knownNames.insert(name);
      // Link types are compared by address, here and in the filters below. A contextual child that
      // is a file descriptor stands for a context that is not loaded, and one such child is enough
      // to start the resolution.
      if (linked->GetLinkType(j) == contextual &&
          child->GetImpl()->IsAKindOf("VORxPDMInternalDescriptor"))
        unloadedContext = true;
    }

    if (unloadedContext) {
      // Load the contexts without what they place, note what their links
      // reveal, then leave the session as it was.
      VORSession* session = VORPdiGetSession();
      // Records which documents were there already, so that the cleanup unloads only those that
      // the resolution brought in.
      std::unordered_set<const VORDocument*> before;
      if (session)
        for (VORDocument* loaded : session->GetListOfDocuments())
          if (loaded && SUCCEEDED(VORPdiIsDocValidForTrellan(loaded))) before.insert(loaded);

      // Undone in reverse order by ResetDefault and VOREndOpen below. An early return added
      // between the two pairs would leave the prohibition and the opening in force.
      VORStartOpen();
      VORBindParameters::ProhibitLoad();

      VORIDBChildrenInt_var resolved;
      VORPdiGetChildren_Doc(document, resolved, 1, 1);
      // Names are kept rather than items, since an item may belong to a document that is about to
      // be unloaded. If the first pass knew A and B and this one shows A, B and C, only C is
      // noted.
      std::vector<std::pair<VORUnicodeString, const VORLinkType*>> found;
      if (resolved)
        for (int j = 1; j <= resolved->Size(); ++j) {
          VORIDBItemInt_var child;
          if (FAILED(resolved->GetChild(j, child)) || !child) continue;
          VORUnicodeString name = child->GetRealFullName();
          const VORLinkType* linkType = resolved->GetLinkType(j);
          if (name.IsEmpty() || knownNames.count(name) || !linkType) continue;
          found.emplace_back(name, linkType);
        }
      // Lets go of the items before the documents behind them are unloaded.
      resolved = nullptr;

      if (session) {
        // The list is taken before the first unload, because each unload changes what the session
        // holds.
        VORListPtrVORDocument documents = session->GetListOfDocuments();
        for (VORDocument* loaded : documents) {
          if (!loaded || loaded->IsNull() || before.count(loaded)) continue;
          if (FAILED(VORPdiIsDocValidForTrellan(loaded))) continue;
          // Declared before the timer, so the text behind c_str() outlives it. The name stays
          // empty while measurement is off.
          std::string timerName;
          if (VORPdiPerfoManager::IsPerfoMeasureAllowed())
            timerName =
                "VORPdiGetChildren_Part|" + VORGetFileName(loaded->StorageName()).str() + "|Unload";
          VORPdiPerfoInstance unloadTimer("GetChildren", timerName.c_str());
          int status = 0, editorClosed = 0;
          VORPdiUnload(loaded, status, editorClosed, 0);
        }
      }

      VORBindParameters::ResetDefault();
      VOREndOpen();

      // The children are read afresh now that the contexts are unloaded again, and the names noted
      // above are then added as items made from their paths.
      linked->RemoveAll();
      VORPdiGetChildren_Doc(document, linked, 1, 0);
      for (const auto& [name, linkType] : found) {
        VORIDBItemInt_var item;
        if (FAILED(VORPdiDBItemFromFullPath(name, item, 1)) || !item) continue;
        // Positions start at 1, so 0 means that the item is not in the list. An item already there
        // keeps the link type it has.
        if (linked->Locate(item) == 0) linked->AddChild(item, linkType);
      }
    }
  }

  const VORLinkType* design = VORLinkTypeServices::GetDesign();
  for (int j = 1; j <= linked->Size(); ++j) {
    VORIDBItemInt_var child;
    if (FAILED(linked->GetChild(j, child)) || !child) continue;
    const VORLinkType* linkType = linked->GetLinkType(j);
    VORUnicodeString fileType = child->GetFileType();
    // Both options need the file type and the link type to match: a contextual link to something
    // other than a product file stays, and so does a part file reached by a link that is not a
    // design link.
    if (skipContextual && fileType == "VORProduct" && linkType == contextual) continue;
    if (skipDesign && fileType == "VORPart" && linkType == design) continue;
    if (SUCCEEDED(VORPdiIsDocValidForTrellan(child))) children->AddChild(child, linkType);
  }
  return S_OK;
}

namespace {
const char* LinkBehaviourName(const VORLinkType* linkType) {
  static const std::pair<const char*, const char*> kBehaviours[] = {
      {"VORLinkTypeReference", "TDM_VOR_REF_LNK"},
      {"VORLinkTypeProduct", "TDM_VOR_PRODUCT_LNK"},
      {"VORLinkTypeIsComposedOf", "TDM_BRASK_COMPOSEDOF"},
      {"VORLinkTypeDesign", "TDM_VOR_DESIGN_LNK"},
      {"VORLinkTypeDesignTable", "TDM_VOR_DESIGNTABLE_LNK"},
      {"VORLinkTypeRuleBase", "TDM_VOR_RULEBASE_LNK"},
      {"VORLinkTypeDownstream", "TDM_VOR_DNSTR_LNK"},
      {"VORLinkTypeContextual", "TDM_VOR_CONTXT_LNK"},
      {"VORLinkTypeResult", "TDM_VOR_RESULT_LNK"},
  };
  // The first matching row wins, and IsAKindOf also accepts derived types, so the order of the
  // table decides for a type that fits two rows. A type that fits none is treated as a reference.
  for (const auto& [className, behaviour] : kBehaviours)
    if (linkType->IsAKindOf(className)) return behaviour;
  return "TDM_VOR_REF_LNK";
}

// The behaviour of each link type asked inside one scope: a walk asks it of
// every entry, and a structure has a handful of link types.
VORPdiScopeMemo<const VORLinkType*, const char*>& LinkBehaviours() {
  // The remembered names are string literals, so the stored pointers stay valid; the keys are link
  // type addresses, compared as such.
  static VORPdiScopeMemo<const VORLinkType*, const char*> memo;
  return memo;
}
void ForgetLinkBehaviours() {
  LinkBehaviours().Clear();
}
VORPdiServicesHook linkBehavioursHook(60, "link behaviours of a children-load scope",
                                      &ForgetLinkBehaviours, &ForgetLinkBehaviours);
} // namespace

HRESULT VORPdiGetLinkBehaviorNameFromType(const VORLinkType* linkType, VORUnicodeString& name) {
  // A null link type is answered here because LinkBehaviourName dereferences its argument.
  name = linkType ? LinkBehaviours().Get(linkType, LinkBehaviourName) : "TDM_VOR_REF_LNK";
  return S_OK;
}
