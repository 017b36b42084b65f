#include "VORPdiIsDirty.h"

#include "VORIDBChildrenInt.h"
#include "VORIDBItemInPDM.h"
#include "VORIDBItemInt.h"
#include "VORIDBProperty.h"
#include "VORPdiItemManager.h"
#include "VORPdiLinkBehavior.h"
#include "VORPdiPerfoManager.h"
#include "VORSystemServices.h"
#include "VORxPDMInternalDescriptor.h"

#include <unordered_set>

namespace {

constexpr const char* kTimers = "VORPdiIsDirty";

HRESULT ReadDirty(VORDocument* document, int& dirty, VOROmbDocDirtyStatus& status, bool forSave) {
  if (!document) return E_FAIL;
  dirty = 1;
  if (FAILED(VORGetDocumentDirtyStatus(*document, status))) return E_FAIL;
  dirty = forSave ? (status != VOROmbDocNotModified) : (status == VOROmbDocModified);
  return S_OK;
}

// The timestamp of a file through its host file descriptor, made by the item
// manager when it has none. False when the file has no descriptor.
bool FileTimeStamp(const VORUnicodeString& path, long long& timestamp) {
  if (path.IsEmpty()) return false;
  VORIDBItemInt_var descriptorItem;
  if (FAILED(VORPdiItemManager::GetFileDescriptor(path, descriptorItem, 1)) || !descriptorItem)
    return false;
  VORIFileDescriptor_var descriptor(descriptorItem);
  return descriptor && SUCCEEDED(descriptor->GetTimeStamp(timestamp));
}

bool IsProductLink(VORIDBChildrenInt* children, int index) {
  VORUnicodeString behavior;
  VORPdiGetLinkBehaviorNameFromType(children->GetLinkType(index), behavior);
  return behavior == "TDM_VOR_PRODUCT_LNK";
}

// The product document of an item, or null.
VORDocument* ProductDocument(VORIDBItemInt* item) {
  VORDocument* document = item ? item->GetDocument() : nullptr;
  return document && document->IsAKindOf("VORProduct") ? document : nullptr;
}

// Items released (1), checked in (3) or frozen (4) in the PDM keep their
// previews.
bool MayBeListedOutOfDate(VORIDBItemInt* item) {
  VORIDBItemInPDM_var pdm(item);
  int state = 0;
  if (!pdm || FAILED(pdm->GetPDMState(state))) return true;
  return state != 1 && state != 3 && state != 4;
}

// The item of a product document that has a preview, with its oldest preview
// timestamp; null for any other document.
VORIDBItemInt_var ProductWithPreview(VORDocument* document,
                                     const VORListValVORUnicodeString& extensions,
                                     long long& oldest) {
  if (!document || !document->IsAKindOf("VORProduct")) return {};
  VORIDBItemInt_var item(document);
  if (!item) return {};
  oldest = VORPdiGetOldestPreviewTS(item.get(), extensions);
  return oldest != 0 ? item : VORIDBItemInt_var();
}

void AppendItem(VORListValVORBaseUnknown_var& list, VORIDBItemInt* item) {
  list.Append(VORBaseUnknown_var(item));
}

} // namespace

HRESULT VORPdiIsDirty(VORDocument* document, int& dirty, VOROmbDocDirtyStatus& status) {
  return ReadDirty(document, dirty, status, false);
}

HRESULT VORPdiIsDirtyForSave(VORDocument* document, int& dirty, VOROmbDocDirtyStatus& status) {
  return ReadDirty(document, dirty, status, true);
}

short VORPdiIsMappingDirty(VORDocument* document) {
  if (!document) return 0;
  VORIDBProperty_var property(document);
  return property ? property->GetMappingDirty() : 0;
}

HRESULT VORPdiUnsetMappingDirty(VORDocument* document) {
  if (!document) return E_FAIL;
  VORIDBProperty_var property(document);
  if (!property) return E_FAIL;
  if (property->GetMappingDirty() != 0) property->ResetMappingDirty();
  return S_OK;
}

long long VORPdiGetOldestPreviewTS(VORIDBItemInt* item,
                                   const VORListValVORUnicodeString& extensions) {
  if (!item) return 0;
  VORUnicodeString base = item->GetRealFullName();
  if (base.IsEmpty()) return 0;
  long long oldest = 0;
  for (const VORUnicodeString& extension : extensions) {
    // A preview is an image file: a folder or FIFO of that name is none.
    VORUnicodeString preview = base + "." + extension;
    VORFileStatus status;
    if (FAILED(VORFileStat(preview, &status)) || !status.isRegular) continue;
    long long timestamp = 0;
    if (!FileTimeStamp(preview, timestamp)) continue;
    if (oldest == 0 || timestamp < oldest) oldest = timestamp;
  }
  return oldest;
}

short VORPdiIsPreviewTSDirty(VORDocument* document, const VORListValVORUnicodeString& extensions) {
  VORPdiPerfoInstance timer(kTimers, "VORPdiIsPreviewTSDirty");
  long long oldest = 0;
  VORIDBItemInt_var item = ProductWithPreview(document, extensions, oldest);
  if (!item) return 0;
  VORIDBChildrenInt_var children;
  if (FAILED(item->GetChildren(children)) || !children) return 0;
  for (int i = 1; i <= children->Size(); ++i) {
    VORIDBItemInt_var child;
    if (FAILED(children->GetChild(i, child)) || !child || !IsProductLink(children.get(), i))
      continue;
    long long timestamp = 0;
    if (FileTimeStamp(child->GetRealFullName(), timestamp) && timestamp > oldest) return 1;
  }
  return 0;
}

short VORPdiCheckPreviewTSDirtyBeforeSave(VORDocument* document,
                                          const VORListValVORUnicodeString& extensions,
                                          VORListValVORBaseUnknown_var& outOfDate,
                                          VORListValVORBaseUnknown_var& upToDate) {
  VORPdiPerfoInstance timer(kTimers, "VORPdiCheckPreviewTSDirtyBeforeSave");
  long long oldest = 0;
  VORIDBItemInt_var item = ProductWithPreview(document, extensions, oldest);
  if (!item) return 0;
  VORIDBChildrenInt_var children;
  int position = 0;
  long long newest = 0;
  short found = VORPdiCompareTSWithChildren(item.get(), extensions, oldest, outOfDate, upToDate,
                                            children, position, newest);
  if (found == 1 && MayBeListedOutOfDate(item.get())) AppendItem(outOfDate, item.get());
  return found;
}

namespace {

// What a component is known by in one search: the item itself. A document
// placed through several paths is one item everywhere; the exposed components
// of one document share that document but each has a subtree of its own.
const void* SearchKey(VORIDBItemInt* item) {
  return static_cast<const VORBaseUnknown*>(item);
}

// The search of VORPdiCompareTSWithChildren. clean holds the components whose
// file and whole subtree were found no newer than the reference: a component
// placed through several paths is searched and listed up to date once, so a
// structure that shares its sub-products is searched in time linear in its
// documents, not in its paths.
short CompareBelow(VORIDBItemInt* item, const VORListValVORUnicodeString& extensions,
                   long long reference, VORListValVORBaseUnknown_var& outOfDate,
                   VORListValVORBaseUnknown_var& upToDate, VORIDBChildrenInt_var& children,
                   int& position, long long& newest, std::unordered_set<const void*>& clean) {
  VORPdiPerfoInstance timer(kTimers, "VORPdiCompareTSWithChildren");
  if (!ProductDocument(item)) return 0;
  VORIDBChildrenInt_var own;
  if (FAILED(item->GetChildren(own)) || !own) return 0;
  for (int i = 1; i <= own->Size(); ++i) {
    VORIDBItemInt_var child;
    if (FAILED(own->GetChild(i, child)) || !child || !IsProductLink(own.get(), i)) continue;
    if (clean.count(SearchKey(child.get()))) continue;
    long long timestamp = 0;
    if (!FileTimeStamp(child->GetRealFullName(), timestamp)) continue;
    if (timestamp > reference) {
      newest = timestamp;
      children = own;
      position = i;
      return 1;
    }
    VORIDBChildrenInt_var below;
    int belowPosition = 0;
    short found = CompareBelow(child.get(), extensions, reference, outOfDate, upToDate, below,
                               belowPosition, newest, clean);
    if (found != 1) {
      clean.insert(SearchKey(child.get()));
      AppendItem(upToDate, child.get());
      continue;
    }
    // The newer file lies below this child: classify the child by its own
    // previews, then stop.
    if (outOfDate.Locate(VORBaseUnknown_var(child.get())) != 0) return 1;
    long long childOldest = VORPdiGetOldestPreviewTS(child.get(), extensions);
    if (childOldest == 0) return 1;
    if (newest > childOldest) {
      if (MayBeListedOutOfDate(child.get())) AppendItem(outOfDate, child.get());
      return 1;
    }
    // Its remaining components, after the one the search stopped at (none
    // when the search stopped deeper down).
    bool newer = false;
    if (below)
      for (int k = belowPosition + 1; k <= below->Size() && !newer; ++k) {
        VORIDBItemInt_var next;
        long long nextTimestamp = 0;
        if (FAILED(below->GetChild(k, next)) || !next || !IsProductLink(below.get(), k) ||
            !FileTimeStamp(next->GetRealFullName(), nextTimestamp) || nextTimestamp <= childOldest)
          continue;
        newest = nextTimestamp;
        newer = true;
      }
    if (!newer)
      AppendItem(upToDate, child.get());
    else if (MayBeListedOutOfDate(child.get()))
      AppendItem(outOfDate, child.get());
    return 1;
  }
  return 0;
}

} // namespace

short VORPdiCompareTSWithChildren(VORIDBItemInt* item, const VORListValVORUnicodeString& extensions,
                                  long long reference, VORListValVORBaseUnknown_var& outOfDate,
                                  VORListValVORBaseUnknown_var& upToDate,
                                  VORIDBChildrenInt_var& children, int& position,
                                  long long& newest) {
  std::unordered_set<const void*> clean;
  return CompareBelow(item, extensions, reference, outOfDate, upToDate, children, position, newest,
                      clean);
}
