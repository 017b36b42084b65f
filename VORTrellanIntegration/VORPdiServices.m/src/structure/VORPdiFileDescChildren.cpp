// Children of files that are not loaded: the file is loaded for the time of
// the query, its document's children are copied (components replaced by
// proxies that keep their structure), and it is unloaded again.
#include "VORPdiFileDescChildren.h"

#include "VORBindParameters.h"
#include "VORDocument.h"
#include "VORDocumentServices.h"
#include "VOREDBChildrenInt.h"
#include "VOREDBItemIntAdapter.h"
#include "VOREDBItemInt_Proxy.h"
#include "VORFmuServices.h"
#include "VORPdiChildrenList.h"
#include "VORPdiEnvVariableServices.h"
#include "VORPdiIsDocValidForTrellan.h"
#include "VORPdiItemResolution.h"
#include "VORPdiPerfoManager.h"
#include "VORPdiStructureRoutines.h"
#include "VORPdiUnload.h"
#include "VORPrdRepresentation.h"
#include "VORPrdWorkModeServices.h"
#include "VORProduct.h"
#include "VORStorageManager.h"
#include "VORSystemServices.h"
#include "VORxPDMInternalDescriptor.h"

namespace {

// The name of a per-file timer: the file name between a prefix and a suffix,
// or empty while measurement is off (so that nothing is built for nothing).
VORUnicodeString PerFileTimerName(const VORUnicodeString& path, const char* suffix) {
  if (!VORPdiPerfoManager::IsPerfoMeasureAllowed()) return {};
  return VORUnicodeString("VORPdiGetChildren_FileDesc|") + VORGetFileName(path) + suffix;
}

// A component that lives inside a document (a CFO item that is not a root)
// would die with the document: a proxy keeps its answers and its structure.
VORIDBItemInt_var Detached(VORIDBItemInt_var& child) {
  if (!child->IsCFOType() || child->IsRoot()) return child;
  VORIDBItemInt_var proxy;
  CreateProxyItem(child, proxy);
  return proxy;
}

// The loading of implicit references is forbidden while a file is read for
// its structure; the caller's own prohibition is kept.
class ProhibitLoadScope {
public:
  ProhibitLoadScope() : _wasProhibited(VORBindParameters::IsLoadProhibited()) {
    VORBindParameters::ProhibitLoad();
  }
  ~ProhibitLoadScope() {
    if (!_wasProhibited) VORBindParameters::ResetDefault();
  }
  ProhibitLoadScope(const ProhibitLoadScope&) = delete;
  ProhibitLoadScope& operator=(const ProhibitLoadScope&) = delete;

private:
  bool _wasProhibited;
};

} // namespace

HRESULT VORPdiGetChildren_FileDesc(VORBaseUnknown* descriptor, VORIDBChildrenInt_var& children) {
  VORPdiPerfoInstance timer("GetChildren", "VORPdiGetChildren_FileDesc");
  if (!descriptor) return E_FAIL;
  if (!VORPdiEnsureChildrenList(children)) return E_FAIL;

  // Files that point to nothing the PDM manages are never loaded.
  auto* fileDescriptor = dynamic_cast<VORxPDMInternalDescriptor*>(descriptor);
  VORListValVORUnicodeString pointed;
  if (!fileDescriptor || FAILED(fileDescriptor->GetPointedFileNames(pointed))) return S_OK;
  int valid = 0;
  for (const VORUnicodeString& name : pointed)
    if (SUCCEEDED(VORPdiIsDocValidForTrellan(name, GetFileExtensionName(name)))) ++valid;
  if (valid == 0) return S_OK;

  ProhibitLoadScope prohibit;
  VORDocument* document = nullptr;
  VORDocument* context = nullptr;
  int loaded = VORPdiLoadFileDescDocument(descriptor, document, context);
  // A file that was loaded already is read as it is, and stays loaded.
  VORDocument* read = document;
  if (!loaded) {
    VORUnicodeString path;
    if (SUCCEEDED(fileDescriptor->GetFullPath(path)))
      VORDocumentServices::GetDocumentInSession(path, read);
  }

  if (read) {
    VORIDBItemInt_var item(read);
    VORIDBChildrenInt_var list;
    if (item && SUCCEEDED(item->GetChildren(list)) && list) {
      if (!VORPdiEnvVariableServices::IsProxyImplementationActivated()) {
        children->AppendChildren(list);
      } else {
        VORIDBChildrenInt_var working;
        if (SUCCEEDED(VOREDBChildrenInt::Create(working)) && working) {
          int size = list->Size();
          for (int i = 1; i <= size; ++i) {
            VORIDBItemInt_var child;
            list->GetChild(i, child);
            const VORLinkType* linkType = list->GetLinkType(i);
            if (!child || !linkType) continue;
            VORIDBItemInt_var kept = Detached(child);
            if (!kept) continue;
            if (const VORMathTransformation* position = list->GetPosition(i))
              working->AddChild(kept, linkType, list->GetInstanceName(i), *position,
                                list->GetQuantity(i));
            else
              working->AddChild(kept, linkType);
          }
          children->AppendChildren(working);
        }
      }
    }
  }

  if (loaded == 1) VORPdiUnloadFileDescDocument(document, context);
  return S_OK;
}

int VORPdiLoadFileDescDocument(VORBaseUnknown* descriptor, VORDocument*& document,
                               VORDocument*& contextDocument) {
  document = nullptr;
  contextDocument = nullptr;
  if (!descriptor) return 0;
  VORPdiPerfoInstance timer("GetChildren", "VORPdiGetChildren_FileDesc|FileDescLoad_Total");

  VORIFileDescriptor_var fileDescriptor(descriptor);
  VORUnicodeString path;
  if (!fileDescriptor || FAILED(fileDescriptor->GetFullPath(path))) return 0;
  VORIDBItemInt_var item;
  if (FAILED(VORPdiDBItemFromFullPath(path, item, 0)) || !item || item->GetDocument()) return 0;

  {
    VORUnicodeString timerName = PerFileTimerName(path, "|Load");
    VORPdiPerfoInstance fileTimer("GetChildren", timerName.c_str());
    VORStartOpen();
    if (FAILED(VORDocumentServices::Open(path, document, 0))) document = nullptr;
    if (VORIProduct_var root = PrdGiveDocRootProduct(document)) {
      VORIProductRep_var representations = GetBagOfReps(root, 0, 1, 1);
      VORIPrdRepresentation_var representation;
      if (representations &&
          SUCCEEDED(representations->GetRepresentation(VORPrdDefaultRepresentationName,
                                                       representation)) &&
          representation) {
        VORILinkableObject_var linkable(representation);
        VORDocument* context = linkable ? linkable->GetDocument() : nullptr;
        // The document itself is locked below; locking it twice would keep it
        // from being unloaded.
        if (context && context != document) {
          contextDocument = context;
          VORLockDocument(context);
          context->AddRef();
        }
      }
      VORUnicodeString mode;
      if (SUCCEEDED(VORPrdWorkModeServices::CurrentWorkMode(root, mode)) &&
          (mode == VORPrdWorkModeServices::VisuMode || mode == VORPrdWorkModeServices::ProdMode))
        VORPrdWorkModeServices::ChangeWorkMode(root, VORPrdWorkModeServices::ProdMode);
    }
  }
  if (document) {
    VORLockDocument(document);
    document->AddRef();
  }
  return 1;
}

HRESULT VORPdiUnloadFileDescDocument(VORDocument* document, VORDocument*& contextDocument) {
  VORPdiPerfoInstance timer("GetChildren", "VORPdiGetChildren_FileDesc|FileDescUnload_Total");
  if (document) {
    VORUnLockDocument(document);
    VORUnicodeString path;
    VORPdjGetPhysicalPath(document, path);
    VORUnicodeString timerName = PerFileTimerName(path, "|Unload");
    VORPdiPerfoInstance fileTimer("GetChildren", timerName.c_str());
    int status = 0;
    int editorClosed = 0;
    VORPdiUnload(document, status, editorClosed, 0);
  }
  if (contextDocument) {
    VORUnLockDocument(contextDocument);
    contextDocument->Release();
    contextDocument = nullptr;
  }
  VOREndOpen();
  if (document) document->Release();
  return S_OK;
}

HRESULT VORPdiGetChildren_Proxy(VORIDBItemInt_var& item, VORIDBChildrenInt_var& children) {
  VORPdiPerfoInstance timer("GetChildren", "VORPdiGetChildren_Proxy");
  if (!item) return E_FAIL;
  if (!VORPdiEnsureChildrenList(children)) return E_FAIL;

  VORIDBChildrenInt_var working;
  if (FAILED(VOREDBChildrenInt::Create(working)) || !working) return E_FAIL;
  VORIDBChildrenInt_var list;
  if (SUCCEEDED(item->GetChildren(list)) && list) {
    int size = list->Size();
    for (int i = 1; i <= size; ++i) {
      VORIDBItemInt_var child;
      list->GetChild(i, child);
      const VORLinkType* linkType = list->GetLinkType(i);
      if (!child || !linkType) continue;
      if (VORIDBItemInt_var kept = Detached(child)) working->AddChild(kept, linkType);
    }
  }
  children->AppendChildren(working);
  return S_OK;
}
